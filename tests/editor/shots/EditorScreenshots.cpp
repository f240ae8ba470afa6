// Grabs the objects editor's five pages beside the diagram they edit into PNG files:
//   editor-screenshots OUTPUT_DIR   (writes OUTPUT_DIR/editor-*.png)
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <cstdio>
#include <memory>

#include "editor/ObjEdit.h"
#include "platform/qt/QtCanvas.h"
#include "surface/qt/SurfaceRender.h"
#include "surface/DrawingSurface.h"

namespace {

using namespace tavix;

// Pointers into the diagram for choosing what each page shows. The surface owns the objects, so
// these must not be used after it is gone.
struct TShotObjects {
  TEntity* Customer = nullptr;
  TEntity* Order = nullptr;
  TRelation* Places = nullptr;
  TDomain* Amount = nullptr;
  TTextLabel* Note = nullptr;
};

TEntity* AddEntity(TDrawingSurface& surface, const char* name, int left, int top) {
  auto entity = std::make_unique<TEntity>(&surface);
  entity->SetEntityName(name);
  // Only the position counts here; the size is left at 0 until FillDiagram lays the entities out.
  entity->SetBounds(left, top, 0, 0);
  return surface.AddEntity(std::move(entity));
}

// Builds in order of dependence: the domain before the attribute that uses it as a type, both
// entities before their relation, and the layout once all attributes are in.
TShotObjects FillDiagram(TDrawingSurface& surface) {
  TShotObjects d;
  auto domain = std::make_unique<TDomain>();
  domain->SetName("Amount");
  domain->SetDataType("Numeric(12,2)");
  domain->SetValidationRule("Amount >= 0");
  domain->Description = {"Money in the currency of the order."};
  d.Amount = surface.AddDomain(std::move(domain));
  d.Customer = AddEntity(surface, "Customer", 24, 40);
  d.Customer->InsertKeyAttribute(0, "Customer Id")->SetColumnType("Integer");
  d.Customer->InsertNonKeyAttribute(0, "Name")->SetColumnType("Char(40)");
  d.Customer->InsertNonKeyAttribute(1, "City");
  d.Customer->Description = {"Someone who places orders."};
  d.Order = AddEntity(surface, "Order", 24, 200);
  d.Order->InsertKeyAttribute(0, "Order No")->SetColumnType("Serial");
  // Names the domain added above instead of a plain column type.
  d.Order->InsertNonKeyAttribute(0, "Total")->SetColumnType("Amount");
  d.Order->Attributes().Object(0)->Description = {"Sum of the order lines."};
  auto relation = std::make_unique<TRelation>(&surface);
  relation->Parent = d.Customer;
  relation->Child = d.Order;
  relation->Cardinality = TCardinality::ZeroOrMore;
  d.Places = surface.AddRelation(std::move(relation));
  // The sole relation is at position 0.
  surface.RenameRelation(0, "Places");
  d.Places->Description = {"A customer places any number of orders."};
  auto label = std::make_unique<TTextLabel>();
  label->SetCaption("Sales model\r\ndraft");
  label->SetBounds(200, 24, 0, 0);
  d.Note = surface.AddLabel(std::move(label));
  for (const auto& e : surface.Entities) surface.LayoutEntity(*e.Object);
  // Left until after the layout, because the entities were created with a size of 0 by 0.
  d.Places->SetDetached(false);
  return d;
}

QImage Diagram(TDrawingSurface& surface, int height) {
  QImage image(300, height, QImage::Format_RGB32);
  // A new QImage has undefined content, so it needs a ground before anything is drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  RenderSurface(surface, painter, QRect(0, 0, 300, height));
  return image;
}

bool Save(TObjectEditor& editor, TDrawingSurface& surface, const QString& dir, const QString& name) {
  // Lets pending layout and paint events finish, so the grab shows the page just chosen.
  QApplication::processEvents();
  const QPixmap shot = editor.grab();
  const QImage diagram = Diagram(surface, shot.height());
  // The diagram is 300 wide and the gap 8, so an editor grabbed at 620 by 420 gives a picture of
  // 928 by 420.
  QImage out(diagram.width() + 8 + shot.width(), shot.height(), QImage::Format_RGB32);
  out.fill(QColor(160, 160, 160));
  QPainter painter(&out);
  painter.drawImage(0, 0, diagram);
  painter.drawPixmap(diagram.width() + 8, 0, shot);
  painter.end();
  const QString path = QDir(dir).filePath(QString("editor-%1.png").arg(name));
  // Creates no directory: if OUTPUT_DIR is missing, save() returns false and the program ends with
  // 1.
  const bool ok = out.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor-screenshots OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Declared before the surface that keeps a pointer to it, so it is destroyed later. It is set
  // before FillDiagram, whose layout comes at the end.
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&measure);
  surface.SetSize(768, 960);
  const TShotObjects d = FillDiagram(surface);

  TObjectEditor editor;
  editor.SetSurface(&surface);
  editor.show();
  bool ok = true;
  editor.ShowEntity(d.Order);
  editor.ShowPage(TObjectEditor::pgEntities);
  editor.ComboBox6->setCurrentIndex(1);
  // Called directly, so the attribute's fields follow the index set in code.
  editor.ComboBox6Change();
  // `&=` does not short-circuit: after a failure the remaining pages are still written.
  ok &= Save(editor, surface, out, "entities");
  editor.ShowRelation(d.Places);
  editor.ShowPage(TObjectEditor::pgRelations);
  ok &= Save(editor, surface, out, "relations");
  // Order is still the current entity from the first shot, and the tables page edits the same one.
  editor.ShowPage(TObjectEditor::pgTables);
  ok &= Save(editor, surface, out, "tables");
  editor.ShowDomain(d.Amount);
  editor.ShowPage(TObjectEditor::pgDomains);
  ok &= Save(editor, surface, out, "domains");
  editor.ShowLabel(d.Note);
  editor.ShowPage(TObjectEditor::pgText);
  ok &= Save(editor, surface, out, "text");

  editor.resize(620, 420);
  editor.ShowEntity(d.Customer);
  editor.ShowPage(TObjectEditor::pgEntities);
  ok &= Save(editor, surface, out, "entities-resized");
  // Places is still the current relation, so the page needs no new ShowRelation.
  editor.ShowPage(TObjectEditor::pgRelations);
  ok &= Save(editor, surface, out, "relations-resized");
  return ok ? 0 : 1;
}
