/*
 * Shows the consistency report in an editable box and saves or prints what the box holds at that
 * moment. CheckInformationModel fills the box; from then on the text lives only there, and both
 * output paths read it back through ReportLines. The questions to the user go through two
 * replaceable hooks, ChooseSaveFile and ConfirmPrinter, which the constructor sets to the real
 * dialogs.
 */
#include "reports/Ervalid.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/MessageService.h"
#include "reports/ModelCheck.h"
#include "reports/ReportText.h"
#include "reports/TextPrint.h"

namespace tavix {

TValidateDlg::TValidateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ValidateDlg");
  setWindowTitle("Tavix - Model Consistency Report");
  QFont font("MS Sans Serif");
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(11);
  setFont(font);
  resize(435, 300);
  setSizeGripEnabled(true);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Button1 = new QPushButton("Save...", Panel1);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Print", Panel1);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton("Close", Panel1);
  Button3->setObjectName("Button3");
  Button3->setDefault(true);
  // Qt makes an auto-default button the dialog's default while it has the focus. With that off for
  // Save and Print, Close stays the button that Enter presses.
  Button1->setAutoDefault(false);
  Button2->setAutoDefault(false);

  auto* buttons = new QHBoxLayout(Panel1);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Panel1);

  connect(Button1, &QPushButton::clicked, this, &TValidateDlg::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TValidateDlg::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &QDialog::accept);

  ChooseSaveFile = [this] {
    const auto dialog = SaveDialog1();
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().first()
               : QString();
  };
  ConfirmPrinter = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
}

// Defined here, where QPrinter is a complete type: the header only declares it, and own_printer_
// needs the full type to delete it.
TValidateDlg::~TValidateDlg() = default;

std::unique_ptr<QFileDialog> TValidateDlg::SaveDialog1() {
  auto dialog = std::make_unique<QFileDialog>(this, "Tavix - Save Consistency Report As", QString(),
                                              "Text Files (*.TXT)");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix("TXT");
  return dialog;
}

void TValidateDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Takes the focus from the editable box, so that keys typed right after the window opens do not
  // change the report.
  Button3->setFocus();
}

void TValidateDlg::CheckInformationModel(const TDiagram& diagram, const TTypeKnowledge* knowledge) {
  QStringList lines;
  // The qualifier is needed: inside this method the plain name finds the method itself, which
  // hides the function of the namespace.
  for (const std::string& line : tavix::CheckInformationModel(diagram, knowledge))
    lines << QString::fromStdString(line);
  Memo1->setPlainText(lines.join('\n'));
}

QStringList TValidateDlg::ReportLines() const {
  // The document's blocks are the lines the box holds; wrapping on screen splits none.
  QStringList lines;
  // An empty document still has one block, which would come out as one empty line.
  if (Memo1->document()->isEmpty()) return lines;
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

bool TValidateDlg::SaveReport(const QString& fileName) {
  std::vector<std::string> lines;
  for (const QString& line : ReportLines()) lines.push_back(line.toStdString());
  const TResult written = WriteTextLines(fileName.toStdString(), lines);
  if (written.Failed()) Messages().Error(written.Message());
  return written.Ok();
}

void TValidateDlg::Button1Click() {
  const QString fileName = ChooseSaveFile ? ChooseSaveFile() : QString();
  // The result can be dropped, as SaveReport has already shown any error.
  if (!fileName.isEmpty()) SaveReport(fileName);
}

void TValidateDlg::Button2Click() {
  QPrinter* printer = printer_;
  if (!printer) {
    // Made at the first print and kept for the window's life, so later prints start from the same
    // printer object and its settings. A printer given to SetPrinter takes precedence.
    if (!own_printer_) own_printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own_printer_.get();
  }
  if (ConfirmPrinter && !ConfirmPrinter(*printer)) return;
  if (!PrintTextLines(*printer, ReportLines(), Memo1->font()))
    Messages().Error("The report could not be printed: the printer did not start the job.");
}

}  // namespace tavix
