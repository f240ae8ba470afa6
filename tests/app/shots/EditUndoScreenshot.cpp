// Grabs the main window with its Edit menu open after a few steps drawn with the mouse, so
// that the menu names the step Undo takes back and the one Redo does again:
//   edit-undo-screenshot OUTPUT.png
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "app/AppDialogs.h"
#include "app/Sdimain.h"
#include "editor/ObjEdit.h"
#include "platform/qt/SurfaceWidget.h"

using namespace tavix;

namespace {

void Click(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::mousePress(w, Qt::LeftButton, m, p);
  QTest::mouseRelease(w, Qt::LeftButton, m, p);
}

// The new box is taken as the last in the list. Count() is cast to a signed type before 1 is
// subtracted. The pointer is used only before the undo in main, which may rebuild the boxes.
TEntity* Place(TSDIAppForm& form, QPoint at) {
  QTest::mouseClick(form.Button("EntityBtn"), Qt::LeftButton);
  Click(&form.SurfaceWidget(), at);
  form.findChild<TObjectEditor*>()->hide();
  return form.Surface().Entities.Object(static_cast<std::ptrdiff_t>(form.Surface().Entities.Count()) - 1);
}

QPoint Centre(const TGraphicControl& c) { return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2}; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: edit-undo-screenshot OUTPUT.png\n");
    return 2;
  }
  QApplication app(argc, argv);
  TSDIAppForm form;
  form.resize(760, 420);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  QWidget* host = &form.SurfaceWidget();
  TEntity* customer = Place(form, {360, 50});
  TEntity* order = Place(form, {360, 230});
  Place(form, {560, 230});
  customer->InsertKeyAttribute(0, "CustomerId");
  QTest::mouseClick(form.Button("RelationManyBtn"), Qt::LeftButton);
  Click(host, Centre(*customer));
  Click(host, Centre(*order));
  form.Item("SelectAllItem")->trigger();
  const QPoint from = Centre(*customer);
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, from);
  // The pointer travels in four moves of 10 pixels across, as a hand would drag, before the
  // release at the same end point.
  for (int i = 1; i <= 4; ++i) QTest::mouseMove(host, from + QPoint(40, 10) * i / 4);
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 10));
  // Made last on purpose: the undo below moves this step to the Redo side and leaves the drag as
  // the one Undo names.
  form.Item("AddDomainItem")->trigger();
  form.findChild<TObjectEditor*>()->hide();
  form.Item("UndoItem")->trigger();
  form.Surface().ClearSelection();
  QApplication::processEvents();

  // The popup is a window of its own and is not part of the form's grab. It is grabbed separately
  // and painted in at the point where it opened, below the Edit title.
  QImage shot = form.grab().toImage();
  QMenu* edit = form.findChild<QMenu*>("EditMenu");
  const QRect title = form.menuBar()->actionGeometry(edit->menuAction());
  const QPoint at = form.menuBar()->mapTo(&form, title.bottomLeft());
  edit->popup(form.mapToGlobal(at));
  // Lets the menu show and lay itself out before it is grabbed.
  QApplication::processEvents();
  const QPixmap menu = edit->grab();
  {
    // The inner scope ends the painter before the image is saved.
    QPainter p(&shot);
    p.drawPixmap(at, menu);
  }
  edit->hide();
  if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %s / %s\n", argv[1], qPrintable(form.Item("UndoItem")->text()),
              qPrintable(form.Item("RedoItem")->text()));
  return 0;
}
