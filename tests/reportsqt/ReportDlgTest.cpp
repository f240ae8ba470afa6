/*
 * Exercises the entity report dialog from its check boxes to the text file it writes. One customer
 * entity with a key and a plain attribute is enough to see which boxes reach the report.
 * ChooseSaveFile is replaced in the tests that press OK, so a path, or an empty string for a
 * cancelled choice, comes back without a file dialog opening. The dialog must close as accepted in
 * each of these cases, even when nothing could be written.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "QtFixture.h"
#include "reports/ErReport.h"

namespace tavix {
namespace {

class ReportDlg : public test::QtFixture {
 protected:
  void SetUp() override {
    TEntity* e = Entity("Customer");
    // The key is marked as allowing nulls on purpose: the tabular report still has to print "nulls
    // not allowed" for it.
    Key(e, "Id")->AllowNulls = true;
    NonKey(e, "Name");
    dlg.SetDiagram(&surface);
  }
  // The order is the one that the caption and state tables of the first test are written in, so
  // the three lists have to be changed together.
  std::vector<QCheckBox*> Boxes() {
    return {dlg.TableNameCheckBox, dlg.EntityDescCheckBox, dlg.PrimaryKeyCheckBox, dlg.PKColNameCheckBox,
            dlg.PKNullCheckBox,    dlg.PKDescCheckBox,     dlg.AttributeCheckBox,  dlg.AttrColNameCheckBox,
            dlg.AttrNullCheckBox,  dlg.AttrDescCheckBox,   dlg.RelationCheckBox,   dlg.RelDescCheckBox};
  }
  TReportDlg dlg;
};

TEST_F(ReportDlg, CaptionsAndInitialStates) {
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Entity Report");
  const QStringList captions = {"Table Name",  "Description", "Primary Key", "Column Name",
                                "Nullability", "Description", "Attributes",  "Column Name",
                                "Nullability", "Description", "Relations",   "Description"};
  const std::vector<bool> checked = {false, false, true,  false, false, false,
                                     true,  false, false, false, true,  false};
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i]->text(), captions[static_cast<int>(i)]) << i;
    EXPECT_EQ(boxes[i]->isChecked(), checked[i]) << i;
    EXPECT_TRUE(boxes[i]->isEnabled()) << i;
  }
  EXPECT_TRUE(dlg.RadioButton1->isChecked());
  EXPECT_EQ(dlg.RadioButton1->text(), "Labelled");
  EXPECT_EQ(dlg.RadioButton2->text(), "Tabular");
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_TRUE(dlg.OKBtn->hasFocus());
}

// A box that heads a section and the boxes that are enabled only while it is checked. Member
// pointers let one loop work on all sections of whichever dialog the test has.
struct Section {
  QCheckBox* TReportDlg::*box;
  std::vector<QCheckBox * TReportDlg::*> dependents;
};

TEST_F(ReportDlg, DependentBoxesDisabledWithTheirStatesKept) {
  const std::vector<Section> sections = {
      {&TReportDlg::PrimaryKeyCheckBox,
       {&TReportDlg::PKColNameCheckBox, &TReportDlg::PKNullCheckBox, &TReportDlg::PKDescCheckBox}},
      {&TReportDlg::AttributeCheckBox,
       {&TReportDlg::AttrColNameCheckBox, &TReportDlg::AttrNullCheckBox, &TReportDlg::AttrDescCheckBox}},
      {&TReportDlg::RelationCheckBox, {&TReportDlg::RelDescCheckBox}}};
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  for (const Section& s : sections) {
    // One dependent is ticked first, since all of them start unchecked and a state that was lost
    // could not be told from one that was kept.
    QCheckBox* first = dlg.*(s.dependents.front());
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->isChecked());
    QTest::mouseClick(dlg.*(s.box), Qt::LeftButton);
    EXPECT_FALSE((dlg.*(s.box))->isChecked());
    for (auto member : s.dependents) EXPECT_FALSE((dlg.*member)->isEnabled());
    EXPECT_TRUE(first->isChecked());  // kept while disabled
    QTest::mouseClick(dlg.*(s.box), Qt::LeftButton);
    for (auto member : s.dependents) EXPECT_TRUE((dlg.*member)->isEnabled());
    EXPECT_TRUE(first->isChecked());
  }
}

TEST_F(ReportDlg, OkWritesTheReportWithTheChosenOptions) {
  const QString file = Path("entities.txt");
  // The lambda refers to the local `file`, which must live until OK has been clicked.
  dlg.ChooseSaveFile = [&] { return file; };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // This click has to come before the next one: once the primary key box is off, this box is
  // disabled and ignores the mouse.
  QTest::mouseClick(dlg.PKNullCheckBox, Qt::LeftButton);
  QTest::mouseClick(dlg.PrimaryKeyCheckBox, Qt::LeftButton);  // off: no key lines at all
  QTest::mouseClick(dlg.AttrNullCheckBox, Qt::LeftButton);
  QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The ticked key nullability leaves no trace because its section is off. Lines end in CR LF and
  // the rule under the entity name is 56 characters long.
  EXPECT_EQ(ReadAll(file),
            "Entity Report\r\n\r\nEntity Name: Customer\r\n" + QByteArray(56, '=') +
                "\r\n  Attribute: Name\r\n    Nullability: nulls allowed\r\n\r\nEnd of Entity Report\r\n");
  // The choices are still there at the next showing.
  dlg.show();
  // The second showing restores the disabled state along with the ticks: the key nullability box
  // is still checked but cannot be used.
  EXPECT_FALSE(dlg.PrimaryKeyCheckBox->isChecked());
  EXPECT_TRUE(dlg.PKNullCheckBox->isChecked());
  EXPECT_FALSE(dlg.PKNullCheckBox->isEnabled());
}

TEST_F(ReportDlg, TabularChoiceReachesTheWriter) {
  const QString file = Path("table.txt");
  dlg.ChooseSaveFile = [&] { return file; };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.RadioButton2, Qt::LeftButton);
  QTest::mouseClick(dlg.PKNullCheckBox, Qt::LeftButton);
  EXPECT_TRUE(dlg.Options().Tabular);
  QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  // Each column is as wide as its longest text: the 11 letters of the heading "Primary Key" beat
  // "Id", while "nulls not allowed" with 17 beats the heading "Nullability".
  EXPECT_TRUE(
      ReadAll(file).contains("  Primary Key  Nullability\r\n  -----------  -----------------\r\n"
                             "  Id           nulls not allowed\r\n"));
}

TEST_F(ReportDlg, CancelledSaveWritesNothingAndStillCloses) {
  // An empty string means that the user cancelled the file choice.
  dlg.ChooseSaveFile = [] { return QString(); };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // The real file dialog is only built and inspected, not run. It adds no suffix, so a name typed
  // without one stays as it is.
  const auto save = dlg.SaveDialog();
  EXPECT_EQ(save->windowTitle(), "Tavix - Save Entity Report As");
  EXPECT_EQ(save->nameFilters(), (QStringList{"Text Files (*.TXT)", "All Files (*.*)"}));
  EXPECT_TRUE(save->defaultSuffix().isEmpty());
}

TEST_F(ReportDlg, WriteErrorIsShownAndTheDialogCloses) {
  dlg.ChooseSaveFile = [&] { return Path("no/such/dir/r.txt"); };
  // The handler is called directly, without showing the dialog. The error goes to the recorder in
  // the fixture and must name the path that failed.
  dlg.OKBtnClick();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("no/such/dir/r.txt"), std::string::npos);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tavix
