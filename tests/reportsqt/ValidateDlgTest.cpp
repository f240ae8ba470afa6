/*
 * Tests the consistency report dialog: the text it builds from a diagram, and saving and printing
 * that text. CheckInformationModel fills the memo box, and the Save and Print buttons work on the
 * lines then in the box, including what the user typed. ChooseSaveFile and ConfirmPrinter are
 * replaced so that no system dialog opens. Printing is checked by running the finished PDF through
 * pdfinfo and pdftotext.
 */
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "QtFixture.h"
#include "reports/Ervalid.h"

namespace tavix {
namespace {

class ValidateDlg : public test::QtFixture {
 protected:
  TValidateDlg dlg;
};

TEST_F(ValidateDlg, WindowAndEmptyDiagramReport) {
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Model Consistency Report");
  EXPECT_EQ(dlg.size(), QSize(435, 300));
  EXPECT_TRUE(dlg.Button3->isDefault());
  EXPECT_EQ(dlg.Button1->text(), "Save...");
  EXPECT_EQ(dlg.Button2->text(), "Print");
  dlg.CheckInformationModel(surface);
  // A diagram without findings gives these 8 lines; the other tests count from that number. The
  // rule has 42 characters, the length of the title.
  const QStringList expected = {"Information Model Consistency Check Report",
                                QString(42, '='),
                                "",
                                "Checking Domains",
                                "",
                                "Checking Entities",
                                "",
                                "End of Report"};
  EXPECT_EQ(dlg.ReportLines(), expected);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_TRUE(dlg.Button3->hasFocus());
  QTest::mouseClick(dlg.Button3, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ValidateDlg, RunningAgainReplacesTheText) {
  TEntity* e = Entity("Customer");
  NonKey(e, "Note")->SetColumnType("Memo");
  dlg.CheckInformationModel(surface);
  // The unknown type "Memo" adds one finding to the 8 fixed lines. Going back to 8 after the
  // surface is cleared shows that the old text was replaced and not added to.
  EXPECT_EQ(dlg.ReportLines().size(), 9);
  surface.Clear();
  dlg.CheckInformationModel(surface);
  EXPECT_EQ(dlg.ReportLines().size(), 8);
}

TEST_F(ValidateDlg, SavesTheBoxLinesAsTypedNotAsWrapped) {
  TEntity* e = Entity("An entity with a rather long name that will not fit");
  NonKey(e, "An attribute name that is long as well")->SetColumnType("Unknown");
  dlg.CheckInformationModel(surface);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.resize(200, 300);  // the long finding wraps on screen
  // The resize has to be processed first, or the line count checked below could still be that of
  // the wider box.
  QApplication::processEvents();
  // Blocks are numbered from 0 and count lines of text, not rows on screen: title, rule, blank,
  // domains heading, blank and entities heading take 0 to 5, so the finding is block 6. Its layout
  // tells how many rows it wraps to.
  const QTextBlock findingBlock = dlg.Memo1->document()->findBlockByNumber(6);
  ASSERT_TRUE(findingBlock.text().startsWith("Entity: "));
  ASSERT_GT(findingBlock.layout()->lineCount(), 1);
  // The user types a note at the end of the box.
  dlg.Memo1->moveCursor(QTextCursor::End);
  QTest::keyClick(dlg.Memo1, Qt::Key_Return);
  QTest::keyClicks(dlg.Memo1, "checked by me");
  const QString file = Path("check.txt");
  dlg.ChooseSaveFile = [&] { return file; };
  QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  const QByteArray saved = ReadAll(file);
  const QByteArray finding =
      "Entity: \"An entity with a rather long name that will not fit\" attribute \"An attribute name that is "
      "long "
      "as well\" has an invalid data type.\r\n";
  EXPECT_TRUE(saved.startsWith("Information Model Consistency Check Report\r\n=========="));
  EXPECT_TRUE(saved.contains("\r\nChecking Entities\r\n" + finding + "\r\nEnd of Report\r\n"))
      << saved.toStdString();
  EXPECT_TRUE(saved.endsWith("End of Report\r\nchecked by me\r\n"));
  // 8 fixed lines, one finding and one typed note make 10, each ended by CR LF. A break saved
  // where the box wraps would raise the count.
  EXPECT_EQ(saved.count("\r\n"), 10);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ValidateDlg, SaveDialogAddsTXTAndCancelWritesNothing) {
  const auto dialog = dlg.SaveDialog1();
  EXPECT_EQ(dialog->windowTitle(), "Tavix - Save Consistency Report As");
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Text Files (*.TXT)"});
  EXPECT_EQ(dialog->defaultSuffix(), "TXT");
  // Qt's own dialog is needed here, since a native one could not be driven from the test.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(dir.path());
  dialog->selectFile("REPORT");
  // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
  // virtual, so the file dialog's version still runs and adds the suffix: REPORT becomes
  // REPORT.TXT.
  test::QtFixture::WhenShown(*dialog, [&] { static_cast<QDialog*>(dialog.get())->accept(); });
  ASSERT_EQ(dialog->exec(), QDialog::Accepted);
  ASSERT_EQ(dialog->selectedFiles().size(), 1);
  EXPECT_EQ(dialog->selectedFiles().first(), Path("REPORT.TXT"));

  dlg.ChooseSaveFile = [] { return QString(); };
  dlg.CheckInformationModel(surface);
  QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  // The accepted dialog above only picked a name, so the folder must still be empty after the
  // cancelled save.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ValidateDlg, UnwritableFileIsReportedAndTheTextStays) {
  dlg.CheckInformationModel(surface);
  dlg.ChooseSaveFile = [&] { return Path("missing/folder/report.txt"); };
  QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("missing/folder/report.txt"), std::string::npos);
  // A failed save must not cost the user the report: the 8 lines remain in the box.
  EXPECT_EQ(dlg.ReportLines().size(), 8);
}

TEST_F(ValidateDlg, PrintsTheBoxLinesToPdf) {
  ASSERT_FALSE(QStandardPaths::findExecutable("pdftotext").isEmpty()) << "poppler-utils missing";
  // Each domain has an invalid data type and so adds one line; with the 8 fixed lines that makes
  // 128.
  for (int i = 0; i < 120; ++i) {
    auto d = std::make_unique<TDomain>();
    d->SetName("Bad" + std::to_string(i));
    d->SetDataType("Nothing");
    surface.AddDomain(std::move(d));
  }
  dlg.CheckInformationModel(surface);
  const QString pdf = Path("check.pdf");
  // Takes the place of the printer dialog: it points the printer at a PDF file and returns true to
  // go ahead.
  dlg.ConfirmPrinter = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  };
  QTest::mouseClick(dlg.Button2, Qt::LeftButton);
  EXPECT_TRUE(messages.shown.empty());
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished());
  const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
  // 128 lines of an 8-point font do not fit on one A4 page.
  EXPECT_TRUE(infoText.contains(QRegularExpression("Pages:\\s+[2-4]\\n"))) << infoText.toStdString();
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished());
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(printed.contains("Information Model Consistency Check Report"));
  // Bad119 is the last finding, so this line and the closing one show that printing went on to the
  // end of the text and did not stop after the first page.
  EXPECT_TRUE(printed.contains("Domain: \"Bad119\" has an invalid base data type."));
  EXPECT_TRUE(printed.contains("End of Report"));
}

}  // namespace
}  // namespace tavix
