#include "app/AppDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <sstream>
#include <vector>

#include "app/Settings.h"
#include "platform/qt/QtCanvas.h"

namespace tavix {

namespace {

// "*.ERD;*.X" as Qt's blank-separated patterns, each also in lower case (a file system that
// tells letter cases apart would hide "shop.erd" from "*.ERD"); "*.*" is every file.
std::string QtPatternsOf(const std::string& patterns) {
  std::vector<std::string> out;
  const auto add = [&out](const std::string& p) {
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  std::stringstream in(patterns);
  for (std::string p; std::getline(in, p, ';');) {
    if (p == "*.*") p = "*";
    add(p);
    std::string lower = p;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    add(lower);
  }
  std::string text;
  for (const auto& p : out) text += (text.empty() ? "" : " ") + p;
  return text;
}

}  // namespace

std::string QtFilterOf(const std::string& filter) {
  std::vector<std::string> parts;
  std::stringstream in(filter);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    if (!out.empty()) out += ";;";
    std::string description = parts[i];
    // Qt reads the patterns out of the description's brackets: they are rebuilt from the
    // pattern part.
    const std::size_t open = description.rfind(" (");
    if (i + 1 < parts.size()) {
      if (open != std::string::npos && description.back() == ')') description.erase(open);
      description += " (" + QtPatternsOf(parts[i + 1]) + ")";
    }
    out += description;
  }
  return out;
}

namespace {

// Neither dialog adds an extension, asks before overwriting (Save As asks itself, and says
// what it keeps of the file replaced) or requires an existing file.
QFileDialog::Options FileOptions() { return QFileDialog::DontConfirmOverwrite; }

// The dialogs open where the last one was left, and remember where that was.
void StartInLastFolder(QFileDialog& dialog) {
  const QString folder = LastFolder();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
}

std::optional<std::string> Chosen(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  SetLastFolder(QFileInfo(chosen).absolutePath());
  return QFile::encodeName(chosen).toStdString();
}

}  // namespace

TQtAppDialogs::TQtAppDialogs(QWidget* parent)
    : parent_(parent), printer_(new QPrinter(QPrinter::HighResolution)) {}

TQtAppDialogs::~TQtAppDialogs() { delete printer_; }

std::optional<std::string> TQtAppDialogs::OpenFileName(const std::string& title, const std::string& filter) {
  QFileDialog dialog(parent_, QString::fromUtf8(title));
  dialog.setOptions(FileOptions());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromUtf8(QtFilterOf(filter)));
  StartInLastFolder(dialog);
  return Chosen(dialog);
}

std::optional<std::string> TQtAppDialogs::SaveFileName(const std::string& title, const std::string& filter,
                                                       const std::string& preset) {
  QFileDialog dialog(parent_, QString::fromUtf8(title));
  dialog.setOptions(FileOptions());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromUtf8(QtFilterOf(filter)));
  // A preset with a folder of its own (the diagram's file) starts there.
  const QString name = QFile::decodeName(preset.c_str());
  if (!QFileInfo(name).isAbsolute()) StartInLastFolder(dialog);
  dialog.selectFile(name);
  return Chosen(dialog);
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

std::optional<std::size_t> TQtAppDialogs::ChooseItem(const std::string& title, const std::string& label,
                                                     const std::vector<std::string>& items, std::size_t preset) {
  QStringList list;
  for (const auto& item : items) list << QString::fromUtf8(item);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent_, QString::fromUtf8(title), QString::fromUtf8(label), list,
                                               static_cast<int>(preset), false, &ok);
  const qsizetype at = list.indexOf(chosen);
  if (!ok || at < 0) return std::nullopt;
  return static_cast<std::size_t>(at);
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
