/*
 * Builds a fixed-size dialog wholly in its constructor: the widgets sit at pixel coordinates
 * instead of in a layout, each is owned by its Qt parent, and OK closes the box through accept.
 */
#include "app/AboutBox.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/Glyphs.h"

namespace tavix {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Tavix");
  setFixedSize(297, 186);

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(8, 8, 281, 129);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor(235, 242, 252));
  panel->setPalette(palette);

  auto* icon = new QLabel(panel);
  icon->setObjectName("ProgramIcon");
  icon->setGeometry(16, 16, 65, 57);
  icon->setPixmap(ProgramIcon().pixmap(57, 57));
  icon->setAlignment(Qt::AlignCenter);

  auto* name = new QLabel(panel);
  name->setObjectName("ProductName");
  name->setGeometry(96, 16, 175, 100);
  name->setWordWrap(true);
  name->setText(
      "<b style='font-size:16pt'>Tavix</b><br>Entity-relationship diagrams for relational databases.");

  auto* version = new QLabel("Version: Desktop 1.0", this);
  version->setObjectName("Version");
  version->move(8, 144);
  // No layout sizes this label, so it has to fit itself to its text; a longer version string would
  // otherwise be cut off.
  version->adjustSize();

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setGeometry(224, 146, 65, 33);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  // Half the box is taken off the middle of the usable screen area: for 297 by 186,
  // rect().center() is (148, 92). With no primary screen the position is left alone.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

}  // namespace tavix
