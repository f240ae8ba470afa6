#include "app/AppDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/qt/QtCanvas.h"

namespace tavix {

std::string QtFilterOf(const std::string& filter) {
  std::string out;
  std::size_t begin = 0;
  bool description = true;
  while (begin <= filter.size()) {
    const std::size_t bar = filter.find('|', begin);
    const std::string part = filter.substr(begin, bar == std::string::npos ? std::string::npos : bar - begin);
    // Qt reads the patterns out of the description's brackets; the pattern part is implied.
    if (description) {
      if (!out.empty()) out += ";;";
      out += part;
    }
    description = !description;
    if (bar == std::string::npos) break;
    begin = bar + 1;
  }
  return out;
}

namespace {

// Neither dialog adds an extension, asks before overwriting or requires an existing file.
QFileDialog::Options FileOptions() { return QFileDialog::DontConfirmOverwrite; }

}  // namespace

TQtAppDialogs::TQtAppDialogs(QWidget* parent) : parent_(parent), printer_(new QPrinter(QPrinter::HighResolution)) {}

TQtAppDialogs::~TQtAppDialogs() { delete printer_; }

std::optional<std::string> TQtAppDialogs::OpenFileName(const std::string& title, const std::string& filter) {
  QFileDialog dialog(parent_, QString::fromUtf8(title));
  dialog.setOptions(FileOptions());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromUtf8(QtFilterOf(filter)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> TQtAppDialogs::SaveFileName(const std::string& title, const std::string& filter,
                                                       const std::string& preset) {
  QFileDialog dialog(parent_, QString::fromUtf8(title));
  dialog.setOptions(FileOptions());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromUtf8(QtFilterOf(filter)));
  dialog.selectFile(QString::fromUtf8(preset));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<TFont> TQtAppDialogs::ChooseFont(const TFont& current) {
  QFont initial(QString::fromUtf8(current.Name), current.Size);
  initial.setBold(current.Bold);
  initial.setItalic(current.Italic);
  initial.setUnderline(current.Underline);
  initial.setStrikeOut(current.StrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, parent_, "Font");
  if (!ok) return std::nullopt;
  TFont font = current;
  font.Name = chosen.family().toStdString();
  font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : current.Size;
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  return font;
}

void TQtAppDialogs::PrinterSetup() {
  // The printer choice first, then its page; the page dialog only makes sense for a real
  // printer.
  QPrintDialog printDialog(printer_, parent_);
  printDialog.setWindowTitle("Print Setup");
  if (printDialog.exec() != QDialog::Accepted) return;
  if (printer_->outputFormat() == QPrinter::NativeFormat) {
    QPageSetupDialog pageDialog(printer_, parent_);
    pageDialog.exec();
  }
}

}  // namespace tavix
