// The report, delete, setup and print commands as the main window runs them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "QtFixture.h"
#include "app/AppDialogs.h"
#include "app/Sdimain.h"
#include "platform/qt/SurfaceWidget.h"
#include "reports/ErPrint.h"
#include "reports/ErReport.h"
#include "reports/ErSetup.h"
#include "reports/Erfind.h"
#include "reports/Ervalid.h"

namespace tavix {
namespace {

// Drives a real main window without a user. Each test triggers menu items through Run and then
// looks at the form's surface and at the recorded messages.
class MainWindowCommands : public ::testing::Test {
 protected:
  MainWindowCommands() : scope_(messages) {}

  // Runs `drive` on the modal dialog of type T once it shows, then triggers `item`.
  template <class T>
  T* Run(const char* item, std::function<void(T&)> drive) {
    // Triggering the item blocks in the dialog's own event loop, so the timer has to be running
    // before that and polls from inside the loop. `drive` must close the dialog, or trigger never
    // returns. The result is null if no dialog of type T was seen.
    T* seen = nullptr;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Stopped before `drive`, so that events handled while it runs cannot start it a second
      // time.
      timer.stop();
      seen = dialog;
      drive(*dialog);
    });
    timer.start();
    form.Item(item)->trigger();
    return seen;
  }

  // Only x varies: every box is 80 x 40 at the same height, so 10 and 200 stay clear of each
  // other.
  TEntity* Place(const std::string& name, int x) {
    auto e = std::make_unique<TEntity>(&form.Surface());
    e->SetEntityName(name);
    TEntity* added = form.Surface().AddEntity(std::move(e));
    added->SetBounds(x, 40, 80, 40);
    return added;
  }

  // Members are built in this order and destroyed in reverse, so the recorder exists before scope_
  // takes it and outlives it.
  TRecordingMessageService messages;
  TSDIAppForm form;

 private:
  TScopedMessageService scope_;
};

TEST_F(MainWindowCommands, DeletePicksAndDeletesAndTheDialogIsKept) {
  TEntity* a = Place("A", 10);
  TEntity* b = Place("B", 200);
  a->InsertKeyAttribute(0, "Id");
  // The relation joins A to B, so deleting A has to take it along; the empty Relations list below
  // checks that.
  auto r = std::make_unique<TRelation>(&form.Surface());
  r->Parent = a;
  r->Child = b;
  r->Cardinality = TCardinality::ZeroOrMore;
  form.Surface().AddRelation(std::move(r))->SetDetached(false);
  form.ClickedEntity = a;
  auto* first = Run<TFindDlg>("DeleteItem", [](TFindDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Tavix - Delete Object");
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.ListBox1->setCurrentRow(0);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(form.Surface().Entities.Count(), 1u);
  EXPECT_TRUE(form.Surface().Relations.Empty());
  EXPECT_EQ(form.ClickedEntity, nullptr);  // the deleted box is not kept for the pop-up
  auto* second = Run<TFindDlg>("DeleteItem", [](TFindDlg& dlg) { dlg.reject(); });
  // The same address both times shows that the window reuses one dialog, and rejecting it deletes
  // nothing.
  EXPECT_EQ(second, first);
  EXPECT_EQ(form.Surface().Entities.Count(), 1u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindowCommands, DiagramSetupResizesTheSurfaceAndItsWindow) {
  // A new surface is 8 inches wide at the window's own resolution, which differs between screens.
  ASSERT_EQ(form.Surface().Width(), 8 * form.logicalDpiX());
  Run<TSetupDlg>("DiagramSetupItem", [](TSetupDlg& dlg) {
    EXPECT_TRUE(dlg.DisplayLocationButtons[3]->isChecked());
    // A fixed resolution makes the result the same on any screen: 12.5 inches * 96 = 1200 pixels.
    dlg.Resolution = 96;
    dlg.DiagramWidth->setText("12.5");
    dlg.DiagramName->setText("Orders");
    dlg.accept();
  });
  EXPECT_EQ(form.Surface().Width(), 1200);
  // The widget that shows the surface must follow its new width.
  EXPECT_EQ(form.SurfaceWidget().width(), 1200);
  EXPECT_EQ(form.Surface().DiagramName, "Orders");
}

TEST_F(MainWindowCommands, ReportsShowTheirDialogsOnTheWindowsSurface) {
  TEntity* customer = Place("Customer", 10);
  customer->InsertNonKeyAttribute(0, "Note")->SetColumnType("Strange");
  // A type reverse engineering writes is none of the window's findings.
  customer->InsertNonKeyAttribute(1, "Score")->SetColumnType("Double Precision");
  QStringList lines;
  Run<TValidateDlg>("ConsistencyCheckItem", [&](TValidateDlg& dlg) {
    // Copied while the dialog is still open, before the click that ends it.
    lines = dlg.ReportLines();
    QTest::mouseClick(dlg.Button3, Qt::LeftButton);
  });
  EXPECT_TRUE(lines.contains("Entity: \"Customer\" attribute \"Note\" has an invalid data type."));
  EXPECT_FALSE(lines.contains("Entity: \"Customer\" attribute \"Score\" has an invalid data type."));
  TEntityReportOptions options;
  Run<TReportDlg>("EntityListReportItem", [&](TReportDlg& dlg) {
    // An empty name stands for a cancelled file dialog. Without this, OK could open a real one
    // that nothing here would close.
    dlg.ChooseSaveFile = [] { return QString(); };
    // The box starts checked, so one click clears it; the options are read before OK ends the
    // dialog.
    QTest::mouseClick(dlg.PrimaryKeyCheckBox, Qt::LeftButton);
    options = dlg.Options();
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  EXPECT_FALSE(options.PrimaryKey);
  // The choice is kept for the next showing.
  Run<TReportDlg>("EntityListReportItem", [&](TReportDlg& dlg) {
    EXPECT_FALSE(dlg.PrimaryKeyCheckBox->isChecked());
    dlg.reject();
  });
}

TEST_F(MainWindowCommands, PrintCancelledPrintsNothing) {
  auto* dlg = Run<TPrintDlg>("PrintItem", [](TPrintDlg& d) {
    // Nothing was placed on the surface, yet even an empty diagram counts at least one page each
    // way.
    EXPECT_GE(d.PagesAcross, 1);
    EXPECT_GE(d.PagesDown, 1);
    d.reject();
  });
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(messages.shown.empty());
}

// Common dialogs whose Print Setup printer is given: Print counts its pages on that one.
class TSetUpPrinter : public IAppDialogs {
 public:
  // The file and font choosers answer as if cancelled, so only the printer matters to these tests.
  std::optional<std::string> OpenFileName(const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return {};
  }
  std::optional<TFont> ChooseFont(const TFont&) override { return {}; }
  void PrinterSetup() override {}
  // The printer stays owned by this object, so the object must outlive the form that uses it.
  QPrinter* CurrentPrinter() override { return &printer; }
  QPrinter printer{QPrinter::HighResolution};
};

TEST(PrintSetup, PrintCountsPagesOnThePrinterChosenInPrintSetup) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  auto pagesAcross = [](const QPageSize& size) {
    // Declared before the form, so that it is destroyed after it; the page size is set before the
    // form can ask for the printer.
    TSetUpPrinter dialogs;
    dialogs.printer.setPageSize(size);
    TSDIAppForm form(&dialogs);
    // Stays 0 if no print dialog shows, which the check for at least one page then catches.
    int across = 0;
    QTimer timer;
    timer.setInterval(10);
    // The same polling as in Run, repeated here because this form has to be built with its own
    // dialogs.
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TPrintDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      across = dialog->PagesAcross;
      dialog->reject();
    });
    timer.start();
    form.Item("PrintItem")->trigger();
    return across;
  };
  // A3 is 297 mm wide and A6 only 105 mm, so the count must rise if the chosen printer is really
  // used.
  const int a3 = pagesAcross(QPageSize(QPageSize::A3));
  const int a6 = pagesAcross(QPageSize(QPageSize::A6));
  EXPECT_GE(a3, 1);
  EXPECT_GT(a6, a3) << "a smaller sheet needs more pages across the same diagram";
}

}  // namespace
}  // namespace tavix
