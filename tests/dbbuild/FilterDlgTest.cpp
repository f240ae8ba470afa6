/*
 * Works the object filter dialog through its buttons and list boxes, and checks the rule for the
 * caption of a filter button. Every fixture test starts from a new dialog loaded with five entity
 * names and a selection of three, which leaves Banana, Customer and Zebra available and apple and
 * Order selected. The tests then move names between the two lists and read both back.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "dbtools/DdlSelection.h"
#include "dbtools/ErFilter.h"

namespace tavix::test {
namespace {

// Reads the rows from top to bottom, so comparing the result checks the order as well as the
// names.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// Replaces the earlier highlighting. Each name must be in the list, spelled in the same case,
// because front() has no defined result when nothing is found.
void Highlight(QListWidget* list, std::initializer_list<const char*> names) {
  list->clearSelection();
  for (const char* n : names) list->findItems(n, Qt::MatchExactly).front()->setSelected(true);
}

class FilterDlgTest : public ::testing::Test {
 protected:
  // The selection differs from the entities on purpose: two names in another case and one, Gone,
  // that is no entity. The lists show the entity's spelling, so "order" appears as Order.
  FilterDlgTest() { filter.LoadFilter(entities, {"order", "Apple", "Gone"}); }
  const std::vector<std::string> entities = {"Zebra", "Order", "apple", "Customer", "Banana"};
  TFilterDlg filter;
};

TEST_F(FilterDlgTest, LoadFilterSplitsTheNamesAndSortsBothLists) {
  EXPECT_EQ(filter.windowTitle(), "Tavix - Objects Filter");
  EXPECT_EQ(Items(filter.AvailableListBox), (std::vector<std::string>{"Banana", "Customer", "Zebra"}));
  // Selection names match entity names without regard to case; others are dropped.
  EXPECT_EQ(Items(filter.SelectedListBox), (std::vector<std::string>{"apple", "Order"}));
  EXPECT_EQ(filter.AvailableListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(filter.SelectedListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(FilterDlgTest, ButtonsMoveItemsBothWaysAndKeepOrder) {
  Highlight(filter.AvailableListBox, {"Banana", "Zebra"});
  QTest::mouseClick(filter.AddSelectedButton, Qt::LeftButton);
  EXPECT_EQ(Items(filter.AvailableListBox), std::vector<std::string>{"Customer"});
  // The order ignores case: by character code, apple would come after Zebra.
  EXPECT_EQ(Items(filter.SelectedListBox), (std::vector<std::string>{"apple", "Banana", "Order", "Zebra"}));

  Highlight(filter.SelectedListBox, {"apple", "Order"});
  QTest::mouseClick(filter.ClearSelectedButton, Qt::LeftButton);
  EXPECT_EQ(Items(filter.AvailableListBox), (std::vector<std::string>{"apple", "Customer", "Order"}));
  EXPECT_EQ(Items(filter.SelectedListBox), (std::vector<std::string>{"Banana", "Zebra"}));

  QTest::mouseClick(filter.AddAllButton, Qt::LeftButton);
  EXPECT_TRUE(Items(filter.AvailableListBox).empty());
  EXPECT_EQ(filter.SelectedObjects(),
            (std::vector<std::string>{"apple", "Banana", "Customer", "Order", "Zebra"}));

  QTest::mouseClick(filter.ClearAllButton, Qt::LeftButton);
  EXPECT_TRUE(filter.SelectedObjects().empty());
  EXPECT_EQ(Items(filter.AvailableListBox).size(), 5u);
}

TEST_F(FilterDlgTest, NothingHighlightedMovesNothing) {
  filter.AvailableListBox->clearSelection();
  QTest::mouseClick(filter.AddSelectedButton, Qt::LeftButton);
  // The two are apple and Order, as loaded.
  EXPECT_EQ(Items(filter.SelectedListBox).size(), 2u);
}

TEST_F(FilterDlgTest, HintsAndTheHiddenHelpButton) {
  EXPECT_EQ(filter.AddAllButton->toolTip(), "Add All");
  EXPECT_EQ(filter.AddSelectedButton->toolTip(), "Add Selected");
  EXPECT_EQ(filter.ClearSelectedButton->toolTip(), "Clear Selected");
  EXPECT_EQ(filter.ClearAllButton->toolTip(), "Clear All");
  EXPECT_TRUE(filter.HelpBtn->isHidden());
  int context = 0;
  filter.OnHelp = [&](int c) { context = c; };
  // Called directly, since the button is hidden; 100 is the help context that OnHelp receives.
  filter.HelpBtnClick();
  EXPECT_EQ(context, 100);
}

TEST(SelectionTest, FilterButtonCaptions) {
  struct Case {
    std::size_t k, n;
    const char* caption;
    bool ok;
  };
  // Zero chosen wins over all chosen: 0 of 0 reads "None of 0" and leaves OK disabled, although
  // both numbers are equal.
  for (const Case& c : {Case{0, 5, "None of 5", false}, Case{0, 0, "None of 0", false},
                        Case{5, 5, "All Forms", true}, Case{3, 12, "3 of 12", true}}) {
    const TFilterButtonState s = FilterButtonState(c.k, c.n, "All Forms");
    EXPECT_EQ(s.Caption, c.caption);
    EXPECT_EQ(s.OkEnabled, c.ok);
  }
}

}  // namespace
}  // namespace tavix::test
