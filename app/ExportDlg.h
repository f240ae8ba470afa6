#pragma once

#include <QDialog>
#include <string>

#include "surface/qt/SurfaceRender.h"

class QAbstractButton;
class QGroupBox;
class QRadioButton;

namespace tavix {

class IAppDialogs;
class TDrawingSurface;

// The choices of File > Export: the format, the scale of a PNG picture, and whether the
// drawing is cropped to the drawn objects or shows the whole page. Made once for a main
// window and kept, so it offers the last choices again.
class TExportDlg : public QDialog {
  Q_OBJECT

 public:
  enum class TFormat { Png, Svg, Pdf };

  explicit TExportDlg(QWidget* parent);

  TFormat Format() const;
  // The choices as the renderer takes them; a scale only for PNG.
  TRenderOptions Options() const;
  // The file name extension of the format, "png", "svg" or "pdf".
  std::string Extension() const;
  // The save dialog's filter for the format.
  std::string Filter() const;

  QRadioButton* PngBtn;
  QRadioButton* SvgBtn;
  QRadioButton* PdfBtn;
  QGroupBox* ScaleBox;
  QRadioButton* Scale1Btn;
  QRadioButton* Scale2Btn;
  QRadioButton* Scale4Btn;
  QRadioButton* CropBtn;
  QRadioButton* PageBtn;
  QAbstractButton* OKBtn;
  QAbstractButton* CancelBtn;

 private:
  void FormatChange();
};

inline constexpr const char* kExportTitle = "Tavix - Export";
inline constexpr const char* kExportFileTitle = "Tavix - Export Diagram As";

// `diagram` with its extension replaced by `extension` (or given one): the file name the
// export proposes for a diagram file.
std::string ExportFileName(const std::string& diagram, const std::string& extension);

// File > Export: the choices, then the file name, then the drawing written whole through
// the renderer of `tavix-cli render`. The selection is not drawn. A failure to write is
// shown in an error box and leaves the file as it was. True when a file was written.
bool ExportCommand(QWidget& window, TDrawingSurface& surface, IAppDialogs& dialogs,
                   const std::string& diagramFile);

}  // namespace tavix
