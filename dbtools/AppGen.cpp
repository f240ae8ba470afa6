/*
 * Writes the source of a small Delphi database program for a diagram. GenerateApplication gets the
 * tables from PlanBuild, gives each a unique identifier, and has the helper functions turn options
 * and table plans into text; BuildApplication writes the texts into a folder. Each form exists
 * twice, as a Pascal unit and a form file, and the two must agree on component and handler names
 * because they are matched by name when the form loads. Names from the diagram pass through
 * Identifier where Pascal needs an identifier and PascalString where it needs a literal.
 */
#include "dbtools/AppGen.h"

#include <algorithm>
#include <filesystem>

#include "dbtools/DdlDialect.h"
#include "dbtools/DdlModel.h"
#include "diagramfile/OutputFile.h"
#include "platform/TextRules.h"
#include "model/Diagram.h"

namespace tavix {

namespace {

// One generated form: the identifier its unit, class and menu item are named from.
struct TFormUnit {
  // Must be unique among the units, as file names, classes and menu handlers all derive from it:
  // Order gives OrderFrm, TOrderForm and OrderItemClick.
  std::string Ident;
  const TTablePlan* Table = nullptr;
  std::string Unit() const { return Ident + "Frm"; }
  std::string FormName() const { return Ident + "Form"; }
};

// A Pascal identifier from a name: letters, digits and '_' kept, others become '_'.
std::string Identifier(const std::string& name, const std::string& fallback) {
  std::string out;
  // Works byte by byte, so a character of several bytes becomes as many underscores. "Order Line"
  // gives "Order_Line".
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += keep ? c : '_';
  }
  // A name with nothing readable left, such as "***", would be only underscores, so the fallback
  // stands in.
  if (out.empty() || std::all_of(out.begin(), out.end(), [](char c) { return c == '_'; })) return fallback;
  // Pascal identifiers cannot begin with a digit: "2nd" with the fallback Entity gives
  // "Entity2nd".
  if (out[0] >= '0' && out[0] <= '9') out = fallback + out;
  return CutText(out, 40);
}

std::string Line(const std::string& indent, const std::string& text) { return indent + text + "\r\n"; }

// Field width in pixels for an edit box: wide enough for a character column's length.
int EditWidth(const TDiagram& diagram, const TColumnPlan& column) {
  const auto typeParts = ParseTypeSpec(ResolveDomains(diagram, column.Attribute->ColumnType()));
  const auto kind = typeParts ? CommonType(*typeParts) : std::nullopt;
  // Seven pixels a character plus 8, held between 40 and 320: length 2 gives 22 and so 40, length
  // 20 gives 148, length 60 gives 428 and so 320.
  if (kind && (kind->Kind == TTypeKind::Char || kind->Kind == TTypeKind::VarChar) && !kind->Args.empty())
    return std::clamp(kind->Args[0] * 7 + 8, 40, 320);
  return 100;
}

std::string FormUnitSource(const TFormUnit& f, const TAppOptions& o) {
  const std::string cls = "T" + f.FormName();
  std::string s = "unit " + f.Unit() + ";\r\n\r\ninterface\r\n\r\nuses\r\n";
  s += "  SysUtils, Classes, Controls, Forms, StdCtrls, ExtCtrls, DB, DBTables, DBCtrls, DBGrids;\r\n\r\n";
  s += "type\r\n  " + cls + " = class(TForm)\r\n";
  s += "    Table1: TTable;\r\n    DataSource1: TDataSource;\r\n    DBNavigator1: TDBNavigator;\r\n";
  if (o.Presentation == TPresentation::Grid) {
    s += "    DBGrid1: TDBGrid;\r\n";
  } else {
    // Numbered from 1 in column order, exactly as FormFile numbers the objects; a control missing
    // on either side would break the pairing.
    for (std::size_t i = 1; i <= f.Table->Columns.size(); ++i) {
      const std::string n = std::to_string(i);
      s += "    Label" + n + ": TLabel;\r\n    DBEdit" + n + ": TDBEdit;\r\n";
    }
  }
  s += "    procedure FormCreate(Sender: TObject);\r\n";
  s += "    procedure FormClose(Sender: TObject; var Action: TCloseAction);\r\n  end;\r\n\r\n";
  s += "var\r\n  " + f.FormName() + ": " + cls + ";\r\n\r\nimplementation\r\n\r\n{$R *.DFM}\r\n\r\n";
  s += "procedure " + cls + ".FormCreate(Sender: TObject);\r\nbegin\r\n  Table1.Open;\r\nend;\r\n\r\n";
  s += "procedure " + cls + ".FormClose(Sender: TObject; var Action: TCloseAction);\r\nbegin\r\n";
  // caFree destroys the form on closing, which suits the menu handlers, as they create a new form
  // on each click.
  s += "  Table1.Close;\r\n  Action := caFree;\r\nend;\r\n\r\nend.\r\n";
  return s;
}

std::string Control(const std::string& decl, int left, int top, int width, int height,
                    const std::vector<std::string>& more) {
  std::string s = Line("  ", "object " + decl);
  s += Line("    ", "Left = " + std::to_string(left)) + Line("    ", "Top = " + std::to_string(top));
  // Zero means the property is left out and the control sizes itself, as the labels do.
  if (width > 0) s += Line("    ", "Width = " + std::to_string(width));
  if (height > 0) s += Line("    ", "Height = " + std::to_string(height));
  for (const auto& m : more) s += Line("    ", m);
  return s + Line("  ", "end");
}

std::string FormFile(const TDiagram& diagram, const TFormUnit& f, const TAppOptions& o) {
  const bool grid = o.Presentation == TPresentation::Grid;
  const int rows = static_cast<int>(f.Table->Columns.size());
  int width = 440;
  // The widest edit decides: it starts at 160 and keeps 16 to its right. An edit of 320 needs 496,
  // while one of 100 needs 276 and the form stays at 440.
  if (!grid)
    for (const auto& c : f.Table->Columns) width = std::max(width, 160 + EditWidth(diagram, c) + 16);
  const int height = grid ? 320 : 90 + rows * 28;
  const bool mdi = o.Style == TFormStyle::MdiFrame;
  std::string s = "object " + f.FormName() + ": T" + f.FormName() + "\r\n";
  s += Line("  ", "Left = 200") + Line("  ", "Top = 120") + Line("  ", "Width = " + std::to_string(width)) +
       Line("  ", "Height = " + std::to_string(height)) +
       Line("  ", "Caption = " + PascalString(f.Table->Entity->EntityName()));
  s += Line("  ", std::string("FormStyle = ") + (mdi ? "fsMDIChild" : "fsNormal"));
  // An MDI child shows as soon as it is created; a normal form stays hidden until the main form's
  // handler calls Show.
  s += Line("  ", std::string("Visible = ") + (mdi ? "True" : "False"));
  s += Line("  ", "OnClose = FormClose") + Line("  ", "OnCreate = FormCreate");
  s += Control("DBNavigator1: TDBNavigator", 8, 8, 240, 25, {"DataSource = DataSource1"});
  if (grid) {
    s += Control("DBGrid1: TDBGrid", 8, 40, width - 24, height - 80, {"DataSource = DataSource1"});
  } else {
    for (int i = 0; i < rows; ++i) {
      const TColumnPlan& c = f.Table->Columns[static_cast<std::size_t>(i)];
      const std::string n = std::to_string(i + 1);
      const int top = 44 + i * 28;
      // The label shows the attribute's name from the model, while the edit below binds to the
      // planned column name, which can differ.
      s += Control("Label" + n + ": TLabel", 8, top + 4, 0, 0,
                   {"Caption = " + PascalString(c.Attribute->Name())});
      s += Control("DBEdit" + n + ": TDBEdit", 160, top, EditWidth(diagram, c), 21,
                   {"DataField = " + PascalString(c.Name), "DataSource = DataSource1"});
    }
  }
  s += Line("  ", "object Table1: TTable") + Line("    ", "DatabaseName = " + PascalString(o.DatabaseName)) +
       Line("    ", "TableName = " + PascalString(f.Table->Name)) + Line("  ", "end");
  s += Line("  ", "object DataSource1: TDataSource") + Line("    ", "DataSet = Table1") + Line("  ", "end");
  return s + "end\r\n";
}

std::string MainUnitSource(const std::vector<TFormUnit>& forms, const TAppOptions& o) {
  const bool mdi = o.Style == TFormStyle::MdiFrame;
  std::string s =
      "unit Main;\r\n\r\ninterface\r\n\r\nuses\r\n  SysUtils, Classes, Controls, Forms, Menus;\r\n\r\n";
  s += "type\r\n  TMainForm = class(TForm)\r\n    MainMenu1: TMainMenu;\r\n    FormsMenu: TMenuItem;\r\n";
  for (const auto& f : forms) s += "    " + f.Ident + "Item: TMenuItem;\r\n";
  if (mdi) s += "    WindowMenu: TMenuItem;\r\n    CascadeItem: TMenuItem;\r\n    TileItem: TMenuItem;\r\n";
  // Fields have to come before methods in a Pascal class section, hence a second pass over the
  // forms.
  for (const auto& f : forms) s += "    procedure " + f.Ident + "ItemClick(Sender: TObject);\r\n";
  if (mdi)
    s += "    procedure CascadeItemClick(Sender: TObject);\r\n    procedure TileItemClick(Sender: "
         "TObject);\r\n";
  s += "  end;\r\n\r\nvar\r\n  MainForm: TMainForm;\r\n\r\nimplementation\r\n\r\n";
  if (!forms.empty()) {
    s += "uses\r\n  ";
    for (std::size_t i = 0; i < forms.size(); ++i) s += (i ? ", " : "") + forms[i].Unit();
    s += ";\r\n\r\n";
  }
  s += "{$R *.DFM}\r\n\r\n";
  for (const auto& f : forms) {
    s += "procedure TMainForm." + f.Ident + "ItemClick(Sender: TObject);\r\nbegin\r\n";
    // Application owns the new form. Show is added only for normal forms, whose form files say
    // Visible = False.
    s += "  T" + f.FormName() + ".Create(Application)" + (mdi ? "" : ".Show") + ";\r\nend;\r\n\r\n";
  }
  if (mdi) {
    s += "procedure TMainForm.CascadeItemClick(Sender: TObject);\r\nbegin\r\n  Cascade;\r\nend;\r\n\r\n";
    s += "procedure TMainForm.TileItemClick(Sender: TObject);\r\nbegin\r\n  Tile;\r\nend;\r\n\r\n";
  }
  return s + "end.\r\n";
}

// A menu item inside a top-level menu of MainMenu1.
std::string MenuItem(const std::string& name, const std::string& caption, const std::string& click) {
  return Line("      ", "object " + name + ": TMenuItem") +
         Line("        ", "Caption = " + PascalString(caption)) + Line("        ", "OnClick = " + click) +
         Line("      ", "end");
}

std::string MainFormFile(const std::vector<TFormUnit>& forms, const TAppOptions& o,
                         const std::string& title) {
  const bool mdi = o.Style == TFormStyle::MdiFrame;
  std::string s = "object MainForm: TMainForm\r\n";
  s += Line("  ", "Left = 100") + Line("  ", "Top = 80") + Line("  ", "Width = 640") +
       Line("  ", "Height = 480");
  s += Line("  ", "Caption = " + PascalString(title));
  s += Line("  ", std::string("FormStyle = ") + (mdi ? "fsMDIForm" : "fsNormal"));
  s += Line("  ", "Menu = MainMenu1");
  if (mdi) s += Line("  ", "WindowMenu = WindowMenu");
  s += Line("  ", "object MainMenu1: TMainMenu") + Line("    ", "object FormsMenu: TMenuItem") +
       Line("      ", "Caption = '&Forms'");
  for (const auto& f : forms)
    s += MenuItem(f.Ident + "Item", f.Table->Entity->EntityName(), f.Ident + "ItemClick");
  s += Line("    ", "end");
  if (mdi) {
    s += Line("    ", "object WindowMenu: TMenuItem") + Line("      ", "Caption = '&Window'");
    s += MenuItem("CascadeItem", "&Cascade", "CascadeItemClick") +
         MenuItem("TileItem", "&Tile", "TileItemClick");
    s += Line("    ", "end");
  }
  return s + Line("  ", "end") + "end\r\n";
}

std::string ProjectSource(const std::string& program, const std::vector<TFormUnit>& forms) {
  std::string s = "program " + program + ";\r\n\r\nuses\r\n  Forms,\r\n  Main in 'Main.pas' {MainForm}";
  for (const auto& f : forms) s += ",\r\n  " + f.Unit() + " in '" + f.Unit() + ".pas' {" + f.FormName() + "}";
  s += ";\r\n\r\n{$R *.RES}\r\n\r\nbegin\r\n  Application.Initialize;\r\n";
  // The first form made by CreateForm becomes the main form. It is the only one made at start; the
  // others wait for their menu click.
  s += "  Application.CreateForm(TMainForm, MainForm);\r\n  Application.Run;\r\nend.\r\n";
  return s;
}

}  // namespace

// Switches between quoted runs and character codes as it goes: a, tab, b gives 'a'#9'b', and it's
// gives 'it''s'.
std::string PascalString(const std::string& text) {
  std::string out;
  bool open = false;
  // Unsigned, so bytes from 128 up give codes such as #233 and not negative numbers.
  for (unsigned char c : text) {
    if (c >= 32 && c < 127) {
      if (!open) out += '\'';
      open = true;
      out += static_cast<char>(c);
      if (c == '\'') out += '\'';
    } else {
      if (open) out += '\'';
      open = false;
      out += "#" + std::to_string(c);
    }
  }
  if (open) out += '\'';
  return out.empty() ? "''" : out;
}

std::vector<TAppFile> GenerateApplication(const TDiagram& diagram, const TAppOptions& options,
                                          const std::vector<std::string>& forms,
                                          std::vector<std::string>& progress) {
  // The units below hold pointers into this plan, so it must stay alive and unchanged until the
  // texts are made.
  const TBuildPlan plan = PlanBuild(diagram, forms);
  progress.insert(progress.end(), plan.Notes.begin(), plan.Notes.end());
  std::string program = Identifier(CutText(options.ApplicationName, 8), "Pilot");
  if (program != options.ApplicationName)
    progress.push_back("Application name \"" + options.ApplicationName + "\" is written as \"" + program +
                       "\".");
  // The main form's unit is already named Main, and a program cannot share a name with a unit it
  // uses.
  if (SameText(program, "Main")) program += "1";

  std::vector<TFormUnit> units;
  for (const auto& table : plan.Tables) {
    std::string ident = Identifier(table.Entity->EntityName(), "Entity");
    // Also compares with the program: application OrderFrm and entity Order would both claim the
    // name OrderFrm, so the entity becomes Order2.
    const auto taken = [&](const std::string& id) {
      return SameText(id + "Frm", program) ||
             std::any_of(units.begin(), units.end(),
                         [&](const TFormUnit& u) { return SameText(u.Ident, id); });
    };
    // Counts from 2 until a name is free, starting again from the plain identifier each time:
    // three entities cleaned to Order give Order, Order2 and Order3.
    for (int n = 2; taken(ident); ++n)
      ident = Identifier(table.Entity->EntityName(), "Entity") + std::to_string(n);
    units.push_back({ident, &table});
  }

  std::vector<TAppFile> files;
  files.push_back({program + ".dpr", ProjectSource(program, units)});
  files.push_back({"Main.pas", MainUnitSource(units, options)});
  files.push_back({"Main.dfm", MainFormFile(units, options, program)});
  for (const auto& u : units) {
    files.push_back({u.Unit() + ".pas", FormUnitSource(u, options)});
    files.push_back({u.Unit() + ".dfm", FormFile(diagram, u, options)});
  }
  return files;
}

TResultOf<TAppBuild> BuildApplication(const TDiagram& diagram, const TAppOptions& options,
                                      const std::vector<std::string>& forms, const std::string& folder) {
  TAppBuild result;
  // Moves result away, so each use returns at once. The line is copied into the progress first,
  // and a failure still carries the files written before it.
  const auto fail = [&result](std::string line) {
    result.Progress.push_back(line);
    return TResultOf<TAppBuild>::Failure(std::move(result), std::move(line));
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return fail("Folder " + folder + " does not exist; nothing was written.");
  // All texts are generated before the first one is written, and the notes of that step land in
  // the progress ahead of the Writing lines.
  for (const auto& file : GenerateApplication(diagram, options, forms, result.Progress)) {
    const std::string path = (fs::path(folder) / file.Name).string();
    result.Progress.push_back("Writing " + path);
    // Stops at the first failure; files already written stay where they are.
    if (const TResult written = WriteOutputFile(path, file.Text); written.Failed())
      return fail(written.Message() + " The build stops here.");
    result.Files.push_back(path);
  }
  result.Progress.push_back("Application built: " + std::to_string(result.Files.size()) + " files.");
  return TResultOf<TAppBuild>::Success(std::move(result));
}

}  // namespace tavix
