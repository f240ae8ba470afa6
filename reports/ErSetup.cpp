/*
 * Edits a surface's size, name and name corner, keeping sizes in pixels while the fields show
 * inches. DiagramSetupItemClick loads the dialog from the surface, showing it runs FormShow to
 * fill the fields, and each edit goes through SizeChange back into the pixel values. The surface
 * itself is touched only after OK. The pixel members, not the texts, are what gets applied.
 */
#include "reports/ErSetup.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Rounding.h"
#include "platform/qt/QtCanvas.h"
#include "reports/SetupValues.h"
#include "surface/DrawingSurface.h"

namespace tavix {

TSetupDlg::TSetupDlg(QWidget* parent) : QDialog(parent), Resolution(ScreenLogicalDpi()) {
  setObjectName("SetupDlg");
  setWindowTitle("Tavix - Diagram Setup");
  auto* frame = new QGroupBox(this);
  DiagramName = new QLineEdit(frame);
  DiagramName->setObjectName("DiagramName");
  DiagramName->setMinimumWidth(220);
  DiagramWidth = new QLineEdit(frame);
  DiagramWidth->setObjectName("DiagramWidth");
  DiagramWidth->setFixedWidth(64);
  DiagramHeight = new QLineEdit(frame);
  DiagramHeight->setObjectName("DiagramHeight");
  DiagramHeight->setFixedWidth(64);

  DisplayLocationRadioGroup = new QGroupBox("Display location", frame);
  DisplayLocationRadioGroup->setObjectName("DisplayLocationRadioGroup");
  locations_ = new QButtonGroup(this);
  auto* corners = new QGridLayout(DisplayLocationRadioGroup);
  const char* const names[] = {"TopLeft", "BottomLeft", "TopRight", "BottomRight"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QRadioButton(names[i], DisplayLocationRadioGroup);
    DisplayLocationButtons[static_cast<std::size_t>(i)] = button;
    // The button's id is its index, and the same number is stored as DisplayLocation, so the order
    // of the names fixes the meaning of the values.
    locations_->addButton(button, i);
    // Index 1 (BottomLeft) goes to row 1, column 0, and index 2 (TopRight) to row 0, column 1.
    corners->addWidget(button, i % 2, i / 2);  // two columns, filled column by column
  }

  auto* fields = new QFormLayout(frame);
  fields->addRow("Name", DiagramName);
  fields->addRow("Diagram Width (Inches)", DiagramWidth);
  fields->addRow("Height", DiagramHeight);
  fields->addRow(DisplayLocationRadioGroup);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  ok_ = ok;
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // textChanged also fires for setText called from code, which FormShow has to block and
  // SizeChange makes use of. idClicked fires for clicks only, so checking a button in FormShow
  // does not call the handler.
  connect(DiagramWidth, &QLineEdit::textChanged, this, &TSetupDlg::DiagramWidthChange);
  connect(DiagramHeight, &QLineEdit::textChanged, this, &TSetupDlg::DiagramHeightChange);
  connect(locations_, &QButtonGroup::idClicked, this, &TSetupDlg::DisplayLocationRadioGroupClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetupDlg::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  ok_->setFocus();
}

void TSetupDlg::FormShow() {
  // Each assignment runs the field's change check once, even when the text stays the same.
  {
    const QSignalBlocker block(DiagramWidth);
    DiagramWidth->setText(QString::fromStdString(InchText(WidthPixels, Resolution)));
  }
  // Reads the text just written back into WidthPixels, so once accepted, the value is the one the
  // shown text stands for, even if the user edits nothing.
  DiagramWidthChange();
  {
    const QSignalBlocker block(DiagramHeight);
    DiagramHeight->setText(QString::fromStdString(InchText(HeightPixels, Resolution)));
  }
  DiagramHeightChange();
  // A value of 4 or more has no button; the radio buttons then stay as they were and the value is
  // kept.
  if (DisplayLocation < DisplayLocationButtons.size())
    DisplayLocationButtons[DisplayLocation]->setChecked(true);
}

// Runs on every change of the text, so a refused keystroke is undone at once and pixels holds the
// last accepted value. The nested call from setText cannot go on forever: setting the text a field
// already has emits no signal.
void TSetupDlg::SizeChange(QLineEdit& field, std::int16_t& pixels) {
  if (const auto accepted = PixelsFromInchText(field.text().toStdString(), Resolution)) {
    pixels = *accepted;
    return;
  }
  // Refused: the last accepted value goes back, which runs this check once more.
  field.setText(QString::fromStdString(InchText(pixels, Resolution)));
}

void TSetupDlg::DiagramWidthChange() { SizeChange(*DiagramWidth, WidthPixels); }
void TSetupDlg::DiagramHeightChange() { SizeChange(*DiagramHeight, HeightPixels); }

void TSetupDlg::DisplayLocationRadioGroupClick(int position) {
  DisplayLocation = static_cast<std::uint8_t>(position);
}

bool DiagramSetupItemClick(TSetupDlg& dialog, TDrawingSurface& surface, TCanvas* canvas) {
  // These must be set before exec(), since FormShow makes the field texts from them. Values left
  // by an earlier cancelled showing are overwritten here.
  dialog.WidthPixels = ClampInt16(surface.Width());
  dialog.HeightPixels = ClampInt16(surface.Height());
  dialog.DisplayLocation = surface.DisplayLocation;
  dialog.DiagramName->setText(QString::fromStdString(surface.DiagramName));
  if (dialog.exec() != QDialog::Accepted) return false;
  ApplySurfaceSetup(surface, dialog.WidthPixels, dialog.HeightPixels, dialog.DisplayLocation,
                    dialog.DiagramName->text().toStdString(), canvas);
  surface.InvalidateAll();
  return true;
}

}  // namespace tavix
