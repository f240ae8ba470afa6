/*
 * Checks what BuildTableFiles writes for Paradox and dBASE by opening the results again with pxlib
 * and shapelib. Tests fill the fixture's diagram, build into a temporary folder and compare the
 * returned file list, the progress lines and the message with exact values. DbaseFields and
 * ReadParadox turn both formats into the same Field records, so one comparison covers names,
 * types, sizes and column order. The last argument of BuildTableFiles decides whether a file that
 * already exists may be replaced.
 */
#include <gtest/gtest.h>
// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

#include <filesystem>
#include <fstream>

#include "dbbuild/BuildFixture.h"
#include "dbtools/DdlFiles.h"

namespace tavix::test {
namespace {

struct Field {
  std::string Name;
  // Holds a pxlib pxf constant for Paradox, or the dBASE type letter as a character code, so
  // values from the two formats must not be compared with each other.
  int Type;
  int Length;
  int Decimals;
  bool operator==(const Field&) const = default;
};

// Lets gtest print readable fields when vectors differ. Type prints as a number, so a dBASE 'C'
// field of width 4 named Code shows as Code:67/4/0.
std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << f.Name << ":" << f.Type << "/" << f.Length << "/" << f.Decimals;
}

// A file that cannot be opened gives an empty list, so the caller's comparison fails instead of
// the helper crashing.
std::vector<Field> DbaseFields(const std::string& path) {
  std::vector<Field> out;
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  if (dbf == nullptr) return out;
  for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(dbf, i, name, &width, &decimals);
    // The file's own type letter: shapelib reads wide integer fields as doubles.
    out.push_back({name, DBFGetNativeFieldType(dbf, i), width, decimals});
  }
  DBFClose(dbf);
  return out;
}

struct ParadoxTable {
  std::vector<Field> Fields;
  // Both numbers stay -1 when the file cannot be opened, which keeps that case apart from a table
  // that has zero key fields.
  int Keys = -1;
  int FileType = -1;
};

ParadoxTable ReadParadox(const std::string& path) {
  ParadoxTable t;
  pxdoc_t* doc = PX_new();
  // PX_open_file returns 0 on success.
  if (PX_open_file(doc, path.c_str()) == 0) {
    for (int i = 0; i < PX_get_num_fields(doc); ++i) {
      const pxfield_t* f = PX_get_field(doc, i);
      // The name is copied into a std::string here, because pxlib owns the field record and the
      // result outlives the document.
      t.Fields.push_back({f->px_fname, f->px_ftype, f->px_flen, f->px_fdc});
    }
    // The header belongs to the open document, so it has to be read before PX_close and PX_delete.
    t.Keys = doc->px_head->px_primarykeyfields;
    t.FileType = doc->px_head->px_filetype;
    PX_close(doc);
  }
  // Needed on both paths: PX_new allocated the document even if opening it failed.
  PX_delete(doc);
  return t;
}

class TableFilesTest : public BuildFixture {
 protected:
  // An entity with one attribute of every common type after a two-part key.
  void BuildTypesModel() {
    TEntity* e = Entity("Every Type");
    Key(e, "Code");
    // The first argument picks key or non-key columns and the index counts within that group, so
    // Line is key 1 while Title, added later, is non-key 0.
    e->ChangeColumnType(true, 0, "Char(4)");
    Key(e, "Line");
    e->ChangeColumnType(true, 1, "SmallInt");
    const std::vector<std::pair<const char*, const char*>> columns = {
        {"Title", "VarChar(30)"}, {"Count", "Integer"},  {"Price", "Decimal(10,2)"},
        {"Ratio", "Float"},       {"Total", "Money"},    {"Day", "Date"},
        {"At", "Time"},           {"Stamp", "DateTime"}, {"Done", "Boolean"},
        {"Picture", "Blob"},      {"Remarks", "Text"},   {"Raw", "Byte(6)"},
        {"Odd", "Geometry"}};
    // The loop index is also the non-key position only because each column is added just before
    // its type is set and the entity starts without non-key columns.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      NonKey(e, columns[i].first);
      e->ChangeColumnType(false, static_cast<std::ptrdiff_t>(i), columns[i].second);
    }
  }
  TempFolder folder;
};

TEST_F(TableFilesTest, ParadoxTableHasItsKeyFirstAndMarked) {
  BuildTypesModel();
  const TResultOf<TFileBuild> build =
      BuildTableFiles(diagram, TBuildTarget::Paradox, AllNames(), folder.Path(), false);
  ASSERT_TRUE(build.Ok());
  // The space in the entity name becomes an underscore in the file name. This is an ASSERT because
  // Files[0] is used below.
  ASSERT_EQ(build.Value().Files, std::vector<std::string>{folder / "Every_Type.DB"});
  EXPECT_TRUE(std::filesystem::is_regular_file(build.Value().Files[0]));
  const ParadoxTable t = ReadParadox(build.Value().Files[0]);
  EXPECT_EQ(t.Keys, 2);
  EXPECT_EQ(t.FileType, pxfFileTypIndexDB);
  // Lengths are the stored sizes, not the declared ones: Decimal(10,2) takes the fixed 17 bytes of
  // a BCD field and keeps only its scale, 2. Geometry has no mapping and falls back to a 10
  // character alpha field, which the progress line checked below reports.
  const std::vector<Field> expected = {
      {"Code", pxfAlpha, 4, 0},        {"Line", pxfShort, 2, 0},   {"Title", pxfAlpha, 30, 0},
      {"Count", pxfLong, 4, 0},        {"Price", pxfBCD, 17, 2},   {"Ratio", pxfNumber, 8, 0},
      {"Total", pxfCurrency, 8, 0},    {"Day", pxfDate, 4, 0},     {"At", pxfTime, 4, 0},
      {"Stamp", pxfTimestamp, 8, 0},   {"Done", pxfLogical, 1, 0}, {"Picture", pxfBLOb, 10, 0},
      {"Remarks", pxfMemoBLOb, 10, 0}, {"Raw", pxfBytes, 6, 0},    {"Odd", pxfAlpha, 10, 0}};
  EXPECT_EQ(t.Fields, expected);
  EXPECT_NE(
      std::find(build.Value().Progress.begin(), build.Value().Progress.end(),
                "Type \"Geometry\" of column \"Odd\" of table \"Every_Type\" cannot be mapped; written as "
                "Char(10)."),
      build.Value().Progress.end());
}

TEST_F(TableFilesTest, DbaseTableHoldsEveryColumn) {
  BuildTypesModel();
  const TResultOf<TFileBuild> build =
      BuildTableFiles(diagram, TBuildTarget::Dbase, AllNames(), folder.Path(), false);
  ASSERT_TRUE(build.Ok());
  ASSERT_EQ(build.Value().Files, std::vector<std::string>{folder / "Every_Type.dbf"});
  EXPECT_TRUE(std::filesystem::is_regular_file(build.Value().Files[0]));
  // Numbers are stored as text, so widths leave room for sign and point: -32768 fills 6,
  // -2147483648 fills 11, and Decimal(10,2) needs 10 digits plus both, 12. Time and DateTime
  // become character fields of 8 and 19, and Blob and Text become 254 character fields.
  const std::vector<Field> expected = {
      {"Code", 'C', 4, 0},      {"Line", 'N', 6, 0},   {"Title", 'C', 30, 0}, {"Count", 'N', 11, 0},
      {"Price", 'N', 12, 2},    {"Ratio", 'N', 20, 6}, {"Total", 'N', 19, 4}, {"Day", 'D', 8, 0},
      {"At", 'C', 8, 0},        {"Stamp", 'C', 19, 0}, {"Done", 'L', 1, 0},   {"Picture", 'C', 254, 0},
      {"Remarks", 'C', 254, 0}, {"Raw", 'C', 6, 0},    {"Odd", 'C', 10, 0}};
  EXPECT_EQ(DbaseFields(build.Value().Files[0]), expected);
}

// Names are cut to ten characters. Customer_Number and Customer_Name both cut to Customer_N, and
// the third column has exactly that name. The first keeps it; the others have their last character
// replaced by a number, which keeps them at ten: Customer_2, Customer_3.
TEST_F(TableFilesTest, LongFieldNamesStayUniqueWhenCut) {
  TEntity* e = Entity("Cust");
  Key(e, "Customer Number");
  NonKey(e, "Customer Name");
  NonKey(e, "Customer_N");
  const TResultOf<TFileBuild> build =
      BuildTableFiles(diagram, TBuildTarget::Dbase, AllNames(), folder.Path(), false);
  ASSERT_TRUE(build.Ok());
  const auto fields = DbaseFields(build.Value().Files[0]);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].Name, "Customer_N");
  EXPECT_EQ(fields[1].Name, "Customer_2");
  EXPECT_EQ(fields[2].Name, "Customer_3");
}

TEST_F(TableFilesTest, AnExistingTableIsReplacedOnlyWithDropTable) {
  BuildTypesModel();
  // The four bytes written next are no Paradox table. A size of 4 after the first build therefore
  // proves the file was untouched, and two keys after the second prove it was rewritten. The
  // stream is a temporary, so it is flushed and closed before the build starts.
  const std::string path = folder / "Every_Type.DB";
  { std::ofstream(path) << "data"; }
  const TResultOf<TFileBuild> kept =
      BuildTableFiles(diagram, TBuildTarget::Paradox, AllNames(), folder.Path(), false);
  EXPECT_TRUE(kept.Value().Files.empty());
  EXPECT_EQ(kept.Value().Progress.back(), "Table \"Every_Type\" left as it is: " + path + " exists.");
  EXPECT_EQ(std::filesystem::file_size(path), 4u);
  const TResultOf<TFileBuild> replaced =
      BuildTableFiles(diagram, TBuildTarget::Paradox, AllNames(), folder.Path(), true);
  EXPECT_EQ(replaced.Value().Files, std::vector<std::string>{path});
  EXPECT_EQ(ReadParadox(path).Keys, 2);
}

TEST_F(TableFilesTest, TableNamesCannotLeaveTheFolder) {
  TEntity* e = Entity("Escape");
  // Each dot and slash turns into an underscore: the six characters of ../../ give six
  // underscores, then etc, one more for the slash, and x.
  e->SetTableName("../../etc/x");
  Key(e, "Id");
  const TResultOf<TFileBuild> build =
      BuildTableFiles(diagram, TBuildTarget::Dbase, AllNames(), folder.Path(), false);
  EXPECT_EQ(build.Value().Files, std::vector<std::string>{folder / "______etc_x.dbf"});
  // An empty name still yields one character, so a file name never consists of the extension
  // alone.
  EXPECT_EQ(SafeFileName(""), "_");
}

TEST_F(TableFilesTest, AMissingFolderFailsWithAMessage) {
  BuildTypesModel();
  const TResultOf<TFileBuild> build =
      BuildTableFiles(diagram, TBuildTarget::Dbase, AllNames(), folder / "none", false);
  // A failed result still carries its Value, whose last progress line repeats the message.
  EXPECT_FALSE(build.Ok());
  EXPECT_EQ(build.Message(), "No table files were built: cannot write in " + (folder / "none") +
                                 ": No such file or directory.");
  EXPECT_EQ(build.Value().Progress.back(), build.Message());
}

// Names that differ only in characters a file name cannot hold, or in letter case, would
// share one file: the build is refused before any file is written.
TEST_F(TableFilesTest, TwoTablesForOneFileAreRefusedBeforeWriting) {
  // The file column has the second table's spelling: Price$ and PRICE% become Price_ and PRICE_,
  // which differ only in case, and the message names PRICE_.
  const struct {
    const char* first;
    const char* second;
    const char* file;
  } cases[] = {
      {"a'b", "a\"b", "a_b"},
      {"Price$", "PRICE%", "PRICE_"},
      {"Line Item", "Line_Item", "Line_Item"},
  };
  for (const auto& c : cases) {
    for (const TBuildTarget target : {TBuildTarget::Dbase, TBuildTarget::Paradox}) {
      SCOPED_TRACE(std::string(c.first) + " " + TargetInfo(target).Name);
      // Entities of the previous round would otherwise remain in the shared diagram and clash too.
      diagram.Clear();
      TEntity* first = Entity("First");
      first->SetTableName(c.first);
      Key(first, "Id");
      TEntity* second = Entity("Second");
      second->SetTableName(c.second);
      Key(second, "Id");
      // This table clashes with nothing, so the empty folder shows that the whole build is
      // refused, not just the two tables.
      TEntity* other = Entity("Other");
      Key(other, "Id");
      const std::string file = std::string(c.file) + (target == TBuildTarget::Dbase ? ".dbf" : ".DB");
      // Replacing is allowed here, so the refusal cannot come from a file that already exists.
      const TResultOf<TFileBuild> build = BuildTableFiles(diagram, target, AllNames(), folder.Path(), true);
      EXPECT_FALSE(build.Ok());
      EXPECT_TRUE(build.Value().Files.empty());
      EXPECT_EQ(build.Value().Progress.back(), build.Message());
      EXPECT_EQ(build.Message(), std::string("Tables \"") + c.first + "\" and \"" + c.second +
                                     "\" would both be written to " + file +
                                     "; give one of them another table name. No table files were built.");
      EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
  }
}

}  // namespace
}  // namespace tavix::test
