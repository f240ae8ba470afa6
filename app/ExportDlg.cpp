/*
 * Asks for a format, a PNG scale and an area, then for a file name, and writes the surface's
 * drawing there. ExportCommand drives the sequence: it runs the dialog, reads an extension, a file
 * filter and render options from it, suggests a name based on the diagram's, and renders with the
 * selection switched off. The radio buttons are the only store of the choices, and the dialog
 * stays a child of the window, so the next export starts with the buttons as they were left.
 */
#include "app/ExportDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "app/AppDialogs.h"
#include "platform/MessageService.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// The box must already have its layout, as Box gives it, because the button is added through
// box->layout(). The group makes its buttons exclusive and reports their toggles.
QRadioButton* Radio(QGroupBox* box, QButtonGroup* group, const char* name, const char* caption) {
  auto* button = new QRadioButton(QString::fromUtf8(caption), box);
  button->setObjectName(name);
  group->addButton(button);
  box->layout()->addWidget(button);
  return button;
}

QGroupBox* Box(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  box->setLayout(new QVBoxLayout);
  return box;
}

// Where the file-name part of `path` begins its extension; npos without one.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: in "/a.b/shop" the dot is at 2 and the
  // separator at 4, so there is no extension.
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return std::string::npos;
  if (dot == (name == std::string::npos ? 0 : name + 1)) return std::string::npos;  // ".hidden"
  return dot;
}

// Changes ASCII letters only, so the bytes of UTF-8 characters pass through untouched.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The chosen name with the format's extension, added when it has another or none.
std::string WithExtension(const std::string& path, const std::string& extension) {
  // `extension` must be lower case, since only the path's side is lowered. With "png", "plan.PNG"
  // stays as it is and "plan.v2" becomes "plan.v2.png".
  const std::size_t dot = ExtensionDot(path);
  if (dot != std::string::npos && Lower(path.substr(dot + 1)) == extension) return path;
  return path + "." + extension;
}

// The selection is the user's working state, not part of the drawing: cleared for the
// export and put back afterwards.
class TSelectionHidden {
 public:
  // Only objects found selected are recorded, so the destructor selects exactly those again. The
  // pointers are not owned: the objects must outlive this guard.
  explicit TSelectionHidden(TDrawingSurface& surface) {
    for (const auto& e : surface.Entities)
      if (e.Object->Selected()) {
        entities_.push_back(e.Object);
        e.Object->SetSelected(false);
      }
    for (const auto& r : surface.Relations)
      if (r.Object->Selected()) {
        relations_.push_back(r.Object);
        r.Object->SetSelected(false);
      }
  }
  ~TSelectionHidden() {
    for (TEntity* e : entities_) e->SetSelected(true);
    for (TRelation* r : relations_) r->SetSelected(true);
  }
  TSelectionHidden(const TSelectionHidden&) = delete;
  TSelectionHidden& operator=(const TSelectionHidden&) = delete;

 private:
  std::vector<TEntity*> entities_;
  std::vector<TRelation*> relations_;
};

}  // namespace

TExportDlg::TExportDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ExportDlg");
  setWindowTitle(kExportTitle);
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  QGroupBox* format = Box(this, "FormatBox", "Format");
  auto* formats = new QButtonGroup(this);
  PngBtn = Radio(format, formats, "PngBtn", "&PNG image");
  SvgBtn = Radio(format, formats, "SvgBtn", "&SVG drawing");
  PdfBtn = Radio(format, formats, "PdfBtn", "P&DF document");
  layout->addWidget(format);

  ScaleBox = Box(this, "ScaleBox", "PNG scale");
  auto* scales = new QButtonGroup(this);
  Scale1Btn = Radio(ScaleBox, scales, "Scale1Btn", "&1\u00d7");
  Scale2Btn = Radio(ScaleBox, scales, "Scale2Btn", "&2\u00d7");
  Scale4Btn = Radio(ScaleBox, scales, "Scale4Btn", "&4\u00d7");
  layout->addWidget(ScaleBox);

  QGroupBox* area = Box(this, "AreaBox", "Area");
  auto* areas = new QButtonGroup(this);
  CropBtn = Radio(area, areas, "CropBtn", "&Drawn objects, with a margin");
  PageBtn = Radio(area, areas, "PageBtn", "&Whole page");
  layout->addWidget(area);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OKBtn = buttons->button(QDialogButtonBox::Ok);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = buttons->button(QDialogButtonBox::Cancel);
  CancelBtn->setObjectName("CancelBtn");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  PngBtn->setChecked(true);
  Scale1Btn->setChecked(true);
  CropBtn->setChecked(true);
  connect(formats, &QButtonGroup::buttonToggled, this, [this] { FormatChange(); });
  // The defaults were checked before the signal was connected, so the scale box is set to match
  // them here.
  FormatChange();
}

// Disabling the box leaves its checked button alone, so the scale is still there when PNG is
// chosen again.
void TExportDlg::FormatChange() { ScaleBox->setEnabled(PngBtn->isChecked()); }

TExportDlg::TFormat TExportDlg::Format() const {
  if (SvgBtn->isChecked()) return TFormat::Svg;
  if (PdfBtn->isChecked()) return TFormat::Pdf;
  return TFormat::Png;
}

TRenderOptions TExportDlg::Options() const {
  TRenderOptions options;
  // For SVG and PDF the scale buttons are ignored, even though one remains checked, and Scale
  // keeps its default.
  if (Format() == TFormat::Png) options.Scale = Scale4Btn->isChecked() ? 4 : Scale2Btn->isChecked() ? 2 : 1;
  options.Crop = CropBtn->isChecked();
  return options;
}

std::string TExportDlg::Extension() const {
  switch (Format()) {
    case TFormat::Svg:
      return "svg";
    case TFormat::Pdf:
      return "pdf";
    case TFormat::Png:
      break;
  }
  return "png";
}

std::string TExportDlg::Filter() const {
  switch (Format()) {
    case TFormat::Svg:
      return "SVG Drawings (*.svg)|*.svg";
    case TFormat::Pdf:
      return "PDF Documents (*.pdf)|*.pdf";
    case TFormat::Png:
      break;
  }
  return "PNG Images (*.png)|*.png";
}

// "/d/shop.ERD" with "png" gives "/d/shop.png"; a name without an extension just gets one added.
std::string ExportFileName(const std::string& diagram, const std::string& extension) {
  const std::size_t dot = ExtensionDot(diagram);
  return (dot == std::string::npos ? diagram : diagram.substr(0, dot)) + "." + extension;
}

// False means cancelled as well as failed; only a failed write shows a message.
bool ExportCommand(QWidget& window, TDrawingSurface& surface, IAppDialogs& dialogs,
                   const std::string& diagramFile) {
  auto* dlg = window.findChild<TExportDlg*>("ExportDlg", Qt::FindDirectChildrenOnly);
  if (!dlg) dlg = new TExportDlg(&window);
  if (dlg->exec() != QDialog::Accepted) return false;
  const std::string extension = dlg->Extension();
  const auto chosen = dialogs.SaveFileName(kExportFileTitle, dlg->Filter(), ExportFileName(diagramFile, extension));
  if (!chosen || chosen->empty()) return false;
  // The renderer is passed no separate format, so the extension ensured here is what carries the
  // choice to it.
  const std::string path = WithExtension(*chosen, extension);
  // The lambda limits the guard's life to the rendering: the selection is back before an error
  // message can appear, and also if rendering throws.
  const TResult written = [&] {
    TSelectionHidden hidden(surface);
    return RenderSurfaceToFile(surface, path, dlg->Options());
  }();
  if (written.Failed()) Messages().Error(written.Message());
  return written.Ok();
}

}  // namespace tavix
