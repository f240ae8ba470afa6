#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QWidget;

namespace tavix {

class TDiagram;
struct TTypeKnowledge;

// The consistency check report window: an editable box with the report, saved or printed
// as the box holds it.
class TValidateDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TValidateDlg(QWidget* parent = nullptr);
  ~TValidateDlg() override;

  // Replaces the box's text with the report for `diagram`.
  void CheckInformationModel(const TDiagram& diagram, const TTypeKnowledge* knowledge = nullptr);

  // The box's own lines, the user's edits included; never the lines as wrapped on screen.
  QStringList ReportLines() const;

  // The save dialog as Save shows it: title, filter and default extension "TXT".
  std::unique_ptr<QFileDialog> SaveDialog1();
  // Asks for the file to save to; an empty result cancels. Replaceable for tests.
  std::function<QString()> ChooseSaveFile;
  // Lets the user confirm the printer (or choose a PDF file); false cancels. Replaceable.
  std::function<bool(QPrinter&)> ConfirmPrinter;
  // The printer to print on; the main window's current printer when it sets one.
  void SetPrinter(QPrinter* printer) { printer_ = printer; }

  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;

  void Button1Click();
  void Button2Click();
  // Writes the box's lines to `fileName` with CR LF ends; errors go to the message box.
  bool SaveReport(const QString& fileName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPrinter* printer_ = nullptr;
  std::unique_ptr<QPrinter> own_printer_;
};

}  // namespace tavix
