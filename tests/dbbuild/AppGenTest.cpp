/*
 * Turns small in-memory diagrams into the text of a Pascal form application and checks that text
 * by searching for exact fragments. A helper draws two related entities, another runs the
 * generator, and a third picks one generated file by name; the last test writes into a temporary
 * folder instead. Generator notes collect in one vector on the fixture, which the generating
 * helper empties before each run. Many fragments contain carriage return, line feed and
 * indentation, so a change in layout alone makes a test fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbbuild/BuildFixture.h"
#include "dbtools/AppGen.h"

namespace tavix::test {
namespace {

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class AppGenTest : public BuildFixture {
 protected:
  // The flag of ChangeColumnType picks the key or non-key list and the number is a position inside
  // that list, so Name is 0 and Credit Limit is 1 although Id was added first. Two names contain a
  // space on purpose: tests expect them as Credit_Limit and Order_Line.
  void BuildTwoEntities() {
    TEntity* customer = Entity("Customer");
    Key(customer, "Id");
    customer->ChangeColumnType(true, 0, "Integer");
    NonKey(customer, "Name");
    customer->ChangeColumnType(false, 0, "VarChar(30)");
    NonKey(customer, "Credit Limit");
    customer->ChangeColumnType(false, 1, "Money");
    TEntity* line = Entity("Order Line");
    Key(line, "Line No");
    Relate(customer, line);
  }

  std::vector<TAppFile> Generate(TFormStyle style, TPresentation presentation) {
    TAppOptions o;
    o.Style = style;
    o.Presentation = presentation;
    // The apostrophe is there to be escaped: the form text must show it doubled.
    o.DatabaseName = "/data/it's here";
    progress.clear();
    return GenerateApplication(diagram, o, AllNames(), progress);
  }

  // The result refers into the given vector, so that vector must outlive it. An unknown name
  // records a failure without stopping the test, and the search then goes on in empty text.
  static const std::string& File(const std::vector<TAppFile>& files, const std::string& name) {
    for (const auto& f : files)
      if (f.Name == name) return f.Text;
    // Static, because a reference to an ordinary local would dangle after the return.
    static const std::string none;
    ADD_FAILURE() << "no file " << name;
    return none;
  }

  std::vector<std::string> progress;
};

TEST_F(AppGenTest, OneFormUnitPerEntityWithProjectAndMainForm) {
  BuildTwoEntities();
  const auto files = Generate(TFormStyle::MdiFrame, TPresentation::Standard);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.Name);
  // The order is part of the contract: project, main unit and form, then a unit and form for each
  // entity. Another test picks files by position and depends on it.
  EXPECT_EQ(names, (std::vector<std::string>{"Pilot.dpr", "Main.pas", "Main.dfm", "CustomerFrm.pas",
                                             "CustomerFrm.dfm", "Order_LineFrm.pas", "Order_LineFrm.dfm"}));
  const std::string& dpr = File(files, "Pilot.dpr");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(dpr.rfind("program Pilot;\r\n", 0), 0u);
  EXPECT_NE(
      dpr.find("  Main in 'Main.pas' {MainForm},\r\n  CustomerFrm in 'CustomerFrm.pas' {CustomerForm},\r\n"
               "  Order_LineFrm in 'Order_LineFrm.pas' {Order_LineForm};"),
      std::string::npos);
  EXPECT_NE(dpr.find("Application.CreateForm(TMainForm, MainForm);"), std::string::npos);
  EXPECT_TRUE(progress.empty());
}

TEST_F(AppGenTest, StandardPresentationHasALabelledEditPerColumn) {
  BuildTwoEntities();
  const auto files = Generate(TFormStyle::MdiFrame, TPresentation::Standard);
  const std::string& dfm = File(files, "CustomerFrm.dfm");
  EXPECT_EQ(Count(dfm, ": TDBEdit"), 3u);
  EXPECT_EQ(Count(dfm, ": TLabel"), 3u);
  EXPECT_EQ(Count(dfm, "TDBGrid"), 0u);
  // One column appears under two spellings: the field name takes an underscore, while the caption
  // keeps the space the user typed.
  for (const char* field :
       {"DataField = 'Id'", "DataField = 'Name'", "DataField = 'Credit_Limit'", "Caption = 'Credit Limit'",
        "FormStyle = fsMDIChild", "TableName = 'Customer'", "DatabaseName = '/data/it''s here'"})
    EXPECT_NE(dfm.find(field), std::string::npos) << field;
  // The foreign-key copy is a field of the child's form too.
  EXPECT_NE(File(files, "Order_LineFrm.dfm").find("DataField = 'Id'"), std::string::npos);
  const std::string& pas = File(files, "CustomerFrm.pas");
  EXPECT_EQ(Count(pas, ": TDBEdit;"), 3u);
  EXPECT_NE(pas.find("procedure TCustomerForm.FormCreate(Sender: TObject);\r\nbegin\r\n  Table1.Open;"),
            std::string::npos);
  const std::string& main = File(files, "Main.pas");
  EXPECT_NE(main.find("uses\r\n  CustomerFrm, Order_LineFrm;"), std::string::npos);
  EXPECT_NE(main.find("  TCustomerForm.Create(Application);\r\n"), std::string::npos);
  EXPECT_NE(File(files, "Main.dfm").find("FormStyle = fsMDIForm"), std::string::npos);
  EXPECT_NE(File(files, "Main.dfm").find("WindowMenu = WindowMenu"), std::string::npos);
}

TEST_F(AppGenTest, GridPresentationInANormalFrame) {
  BuildTwoEntities();
  const auto files = Generate(TFormStyle::NormalFrame, TPresentation::Grid);
  const std::string& dfm = File(files, "Order_LineFrm.dfm");
  EXPECT_EQ(Count(dfm, "object DBGrid1: TDBGrid"), 1u);
  // Without the leading colon the pattern also catches names such as DBEdit1: TDBEdit, so no trace
  // of an edit may remain.
  EXPECT_EQ(Count(dfm, "TDBEdit"), 0u);
  EXPECT_NE(dfm.find("FormStyle = fsNormal"), std::string::npos);
  EXPECT_NE(dfm.find("TableName = 'Order_Line'"), std::string::npos);
  EXPECT_NE(File(files, "Order_LineFrm.pas").find("    DBGrid1: TDBGrid;"), std::string::npos);
  // A normal form needs an explicit Show after creation; the MDI variant above expects Create
  // alone.
  EXPECT_NE(File(files, "Main.pas").find("  TOrder_LineForm.Create(Application).Show;\r\n"),
            std::string::npos);
  EXPECT_EQ(File(files, "Main.pas").find("Cascade"), std::string::npos);
  EXPECT_NE(File(files, "Main.dfm").find("FormStyle = fsNormal"), std::string::npos);
}

TEST_F(AppGenTest, NamesBecomeIdentifiersAndStrings) {
  TEntity* a = Entity("Order-Line");
  TEntity* b = Entity("Order Line");
  Key(a, "Id");
  Key(b, "Id");
  TAppOptions o;
  o.ApplicationName = "My App!";
  const auto files = GenerateApplication(diagram, o, AllNames(), progress);
  EXPECT_EQ(files[0].Name, "My_App_.dpr");
  // Both entity names reduce to Order_Line, so the second gets a 2. With three project files first
  // and two files per entity, the units sit at 3 and 5.
  EXPECT_EQ(files[3].Name, "Order_LineFrm.pas");
  EXPECT_EQ(files[5].Name, "Order_Line2Frm.pas");
  // Comparing the whole vector also proves that the numbered entity name adds no note of its own.
  EXPECT_EQ(progress, std::vector<std::string>{"Application name \"My App!\" is written as \"My_App_\"."});
  EXPECT_EQ(PascalString("it's"), "'it''s'");
  // A line feed cannot stand inside a Pascal literal, so the string closes, #10 follows, and a new
  // literal opens.
  EXPECT_EQ(PascalString("a\nb"), "'a'#10'b'");
  EXPECT_EQ(PascalString(""), "''");
}

TEST_F(AppGenTest, BuildWritesEveryFileIntoTheFolder) {
  BuildTwoEntities();
  TempFolder folder;
  TAppOptions o;
  o.Presentation = TPresentation::Grid;
  // Only Customer is selected, which gives three project files plus two for the entity: the five
  // files reported at the end.
  const TResultOf<TAppBuild> build = BuildApplication(diagram, o, {"Customer"}, folder.Path());
  ASSERT_TRUE(build.Ok());
  EXPECT_EQ(build.Value().Files,
            (std::vector<std::string>{folder / "Pilot.dpr", folder / "Main.pas", folder / "Main.dfm",
                                      folder / "CustomerFrm.pas", folder / "CustomerFrm.dfm"}));
  std::ifstream in(folder / "CustomerFrm.dfm", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("object CustomerForm: TCustomerForm\r\n", 0), 0u);
  EXPECT_EQ(build.Value().Progress.front(), "Writing " + (folder / "Pilot.dpr"));
  EXPECT_EQ(build.Value().Progress.back(), "Application built: 5 files.");

  // A failed result still carries a readable value: its progress holds the same message and its
  // file list is empty.
  const TResultOf<TAppBuild> missing = BuildApplication(diagram, o, {"Customer"}, folder / "none");
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Message(), "Folder " + (folder / "none") + " does not exist; nothing was written.");
  EXPECT_EQ(missing.Value().Progress, std::vector<std::string>{missing.Message()});
  EXPECT_TRUE(missing.Value().Files.empty());
}

}  // namespace
}  // namespace tavix::test
