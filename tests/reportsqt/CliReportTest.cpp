// tavix-cli check, report and print, run as a user runs them.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "QtFixture.h"
#include "diagramfile/ErFile.h"
#include "reports/DiagramPrint.h"

namespace tavix {
namespace {

// QProcess keeps standard output and standard error apart by default, so out can be compared whole
// while err only explains a failure.
struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

class CliReports : public test::QtFixture {
 protected:
  void SetUp() override {
    // This size takes two A4 pages each way, which is where the four pages in the print test come
    // from.
    surface.SetSize(1400, 1900);
    surface.DiagramName = "Orders";
    TEntity* customer = Entity("Customer", 40, 40);
    // Integer passes the check; Strange(40) below and the Sequence of Order are the two types it
    // reports.
    Key(customer, "Id")->SetColumnType("Integer");
    NonKey(customer, "Name")->SetColumnType("Strange(40)");
    customer->Description = {"Buys things"};
    TEntity* order = Entity("Order", 1100, 1500);  // on the last page of a 2 x 2 grid on A4
    Key(order, "No")->SetColumnType("Sequence");
    // The tool runs in its own process and sees the diagram only through this file, so a failed
    // save ends the test before its body runs.
    const auto saved = SaveDiagramFile(surface, Path("orders.ERD").toStdString(), false);
    ASSERT_TRUE(saved.Ok()) << saved.Message();
  }

  // Runs in the scratch folder, so a plain name such as orders.ERD in args is the same file that
  // Path gives. A timeout is noted with EXPECT, because ASSERT cannot be used in a function that
  // returns a value.
  CliRun Cli(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(TAVIX_CLI, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
  }

  // If pdfinfo cannot start, the result is empty and the callers' matches fail.
  static QString PdfInfo(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

TEST_F(CliReports, CheckPrintsTheReport) {
  const CliRun run = Cli({"check", "orders.ERD"});
  // The report finds two types: the check fails, so a build can stop on it.
  EXPECT_EQ(run.status, 1) << run.err.toStdString();
  // The whole text is compared, so the order of the findings counts too. The rule is 42 signs
  // long, like the title above it.
  EXPECT_EQ(run.out, "Information Model Consistency Check Report\n" + QString(42, '=') +
                         "\n\nChecking Domains\n\nChecking Entities\n"
                         "Entity: \"Customer\" attribute \"Name\" has an invalid data type.\n"
                         "Entity: \"Order\" primarykey \"No\" has an invalid data type.\n\nEnd of Report\n");
  // A file that cannot be read gives 1, like a failed check; a command line without a file, or
  // with an option that check does not take, gives 2.
  EXPECT_EQ(Cli({"check", "missing.ERD"}).status, 1);
  EXPECT_EQ(Cli({"check"}).status, 2);
  EXPECT_EQ(Cli({"check", "orders.ERD", "--tabular"}).status, 2);
}

TEST_F(CliReports, ReportWritesTheChosenSections) {
  CliRun run = Cli({"report", "orders.ERD", "plain.txt"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // ReadAll opens the file without text translation, so the CRLF line ends are compared as
  // written.
  EXPECT_EQ(ReadAll(Path("plain.txt")),
            "Entity Report\r\n\r\nEntity Name: Customer\r\n" + QByteArray(56, '=') +
                "\r\n  Primary Key: Id\r\n  Attribute: Name\r\n\r\nEntity Name: Order\r\n" +
                QByteArray(56, '=') + "\r\n  Primary Key: No\r\n\r\nEnd of Entity Report\r\n");
  run = Cli({"report", "orders.ERD", "full.txt", "--table-name", "--entity-desc", "--no-primary-key",
             "--pk-desc", "--attr-column-name", "--attr-nullability", "--attr-desc"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QByteArray full = ReadAll(Path("full.txt"));
  // The attribute has no description, yet its line is still written, ending in a space after the
  // colon.
  EXPECT_TRUE(
      full.contains("  Table Name:  Customer\r\n  Description: Buys things\r\n  Attribute: Name\r\n"
                    "    Column Name: Name\r\n    Nullability: nulls allowed\r\n    Description: \r\n"));
  EXPECT_FALSE(full.contains("Primary Key"));
  run = Cli({"report", "orders.ERD", "table.txt", "--tabular", "--pk-nullability", "--no-attributes"});
  ASSERT_EQ(run.status, 0);
  // Each column is as wide as its longest text: 11 for the heading Primary Key, 17 for "nulls not
  // allowed", with two spaces between.
  EXPECT_TRUE(ReadAll(Path("table.txt"))
                  .contains("  Primary Key  Nullability\r\n  -----------  -----------------\r\n"
                            "  Id           nulls not allowed\r\n"));
  EXPECT_EQ(Cli({"report", "orders.ERD", "x.txt", "--relations"}).status, 2);
  EXPECT_EQ(Cli({"report", "orders.ERD"}).status, 2);
  EXPECT_EQ(Cli({"report", "orders.ERD", "no/dir/x.txt"}).status, 1);
  EXPECT_FALSE(QFile::exists(Path("x.txt")));
}

TEST_F(CliReports, PrintWritesThePagesToPdf) {
  ASSERT_FALSE(QStandardPaths::findExecutable("pdftoppm").isEmpty()) << "poppler-utils missing";
  CliRun run = Cli({"print", "orders.ERD", "all.pdf"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QString info = PdfInfo(Path("all.pdf"));
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+4\\n"))) << info.toStdString();
  // A4 is 595.28 x 841.89 points, so both a rounded 842 and a decimal 841.89 must match.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();

  // Pages are printed in the order asked for, not in grid order, and Letter is 612 x 792 points.
  run = Cli({"print", "orders.ERD", "last.pdf", "--pages", "2,2;1,1", "--page-size", "Letter"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  info = PdfInfo(Path("last.pdf"));
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains("612 x 792 pts (letter)")) << info.toStdString();
  QProcess toPng;
  toPng.start("pdftoppm", {"-r", "50", "-png", Path("last.pdf"), Path("last")});
  ASSERT_TRUE(toPng.waitForFinished(30000));
  // The first page printed is 2,2: the Order box near its lower right; the second 1,1 with
  // the Customer box at its top left.
  const auto dark = [](const QImage& img, QRect area) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=; a width of 425
    // ends at x = 424.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += qGray(img.pixel(x, y)) < 160;
    return n;
  };
  const QImage first(Path("last-1.png"));
  const QImage second(Path("last-2.png"));
  // An image that failed to load has no size, so its dark count would be 0 and the empty corner
  // check below would pass.
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  // Letter at 50 dots an inch is 425 x 550 pixels, so this corner is 106 x 91.
  const QRect topLeft(0, 0, first.width() / 4, first.height() / 6);
  EXPECT_EQ(dark(first, topLeft), 0);
  EXPECT_GT(dark(second, topLeft), 20);
  // A blank page would also have a clean corner, so the first page must show ink somewhere.
  EXPECT_GT(dark(first, QRect(0, 0, first.width(), first.height())), 20);

  // A well-formed page outside the grid gives 1, as it takes the diagram to find out; the
  // malformed commands below give 2.
  run = Cli({"print", "orders.ERD", "x.pdf", "--pages", "3,1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains("Page 3,1 is outside the diagram's 2 x 2 pages.")) << run.err.toStdString();
  for (const QStringList& bad :
       {QStringList{"print", "orders.ERD", "x.pdf", "--pages", "1;1"},
        QStringList{"print", "orders.ERD", "x.pdf", "--page-size", "A3"}, QStringList{"print", "orders.ERD"}})
    EXPECT_EQ(Cli(bad).status, 2) << bad.join(' ').toStdString();
  EXPECT_FALSE(QFile::exists(Path("x.pdf")));
}

}  // namespace
}  // namespace tavix
