/*
 * Drives the find dialog with real clicks and checks what it reports and what gets deleted.
 * PrepareForDelete fills the dialog from a surface, the combo box chooses the object type and
 * refills the list, and OK leaves the type and the picked row in ObjectType and ObjectIndex.
 * DeleteItemClick runs that whole sequence and deletes the object, so its tests hand their clicks
 * to WhenShown first. Rows stand for list positions, never for names.
 */
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "QtFixture.h"
#include "reports/Erfind.h"

namespace tavix {
namespace {

class FindDlg : public test::QtFixture {
 protected:
  void SetUp() override {
    auto d = std::make_unique<TDomain>();
    d->SetName("Money");
    surface.AddDomain(std::move(d));
    a = Entity("A");
    b = Entity("B", 300, 0);
    Entity("C", 600, 0);
    Key(a, "Id");
    auto r = std::make_unique<TRelation>(&surface);
    r->Parent = a;
    r->Child = b;
    r->Cardinality = TCardinality::ZeroOrMore;
    // After the move r is empty, so the last step uses the pointer that AddRelation returns.
    // Parent and Child are already set when the surface takes the relation over.
    surface.AddRelation(std::move(r))->SetDetached(false);
  }
  QStringList ListTexts() {
    QStringList out;
    for (int i = 0; i < dlg.ListBox1->count(); ++i) out << dlg.ListBox1->item(i)->text();
    return out;
  }
  // The list draws its rows in its viewport, and visualItemRect uses viewport coordinates, so the
  // click has to go there. The dialog must be showing with the row laid out.
  void ClickRow(int row) {
    QListWidgetItem* item = dlg.ListBox1->item(row);
    QTest::mouseClick(dlg.ListBox1->viewport(), Qt::LeftButton, {},
                      dlg.ListBox1->visualItemRect(item).center());
  }
  TFindDlg dlg;
  TEntity* a = nullptr;
  TEntity* b = nullptr;
};

TEST_F(FindDlg, AlwaysOpensOnDomainWithOkDisabled) {
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Find Object");
  EXPECT_EQ(dlg.ComboBox1->count(), 4);
  EXPECT_FALSE(dlg.ComboBox1->isEditable());
  // The same dialog object is used twice, so the second round shows that PrepareForDelete undoes
  // the type, pick and enabled button left by the first.
  for (int round = 0; round < 2; ++round) {
    dlg.PrepareForDelete(surface);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.ComboBox1->currentText(), "Domain");
    EXPECT_EQ(ListTexts(), QStringList{"Money"});
    EXPECT_FALSE(dlg.OKBtn->isEnabled());
    EXPECT_EQ(dlg.ObjectIndex, -1);
    EXPECT_EQ(dlg.ObjectType, "Domain");
    // Leave it on another type with a pick, as a user might.
    dlg.ComboBox1->setCurrentIndex(1);
    EXPECT_EQ(ListTexts(), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(dlg.ListBox1->selectedItems().isEmpty());
    ClickRow(2);
    EXPECT_TRUE(dlg.OKBtn->isEnabled());
    dlg.reject();
  }
}

TEST_F(FindDlg, OkGivesTypeAndPositionAndSwitchingTypeClearsThePick) {
  dlg.PrepareForDelete(surface);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.ComboBox1->setCurrentIndex(1);
  ClickRow(1);
  // Row 1 was picked among the entities. The relations now replace the list, and the pick must not
  // carry over to them.
  dlg.ComboBox1->setCurrentIndex(2);
  EXPECT_EQ(ListTexts(), QStringList{"Relation1"});
  EXPECT_TRUE(dlg.OKBtn->isEnabled());  // nothing disables it again
  QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.ObjectType, "Relation");
  // OK can be accepted without a pick, so a caller must take -1 as nothing chosen, as
  // DeleteFoundObject does by returning false.
  EXPECT_EQ(dlg.ObjectIndex, -1);
}

TEST_F(FindDlg, DeleteItemClickDeletesThePickedEntityAndItsRelations) {
  // The clicks are handed over before DeleteItemClick, which shows the dialog itself and returns
  // only after it has closed.
  WhenShown(dlg, [&] {
    dlg.ComboBox1->setCurrentIndex(1);
    ClickRow(1);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(DeleteItemClick(dlg, surface));
  EXPECT_EQ(dlg.windowTitle(), "Tavix - Delete Object");
  ASSERT_EQ(surface.Entities.Count(), 2u);
  EXPECT_EQ(surface.Entities.Text(0), "A");
  EXPECT_EQ(surface.Entities.Text(1), "C");
  // B is the child of the only relation, so the relation goes with it.
  EXPECT_TRUE(surface.Relations.Empty());
}

TEST_F(FindDlg, SwitchingTypeWithoutPickingOrCancellingDeletesNothing) {
  WhenShown(dlg, [&] {
    dlg.ComboBox1->setCurrentIndex(1);
    ClickRow(0);
    // The domain list has a row 0 too. If the entity pick survived the switch, OK would delete
    // Money instead of nothing.
    dlg.ComboBox1->setCurrentIndex(0);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  EXPECT_FALSE(DeleteItemClick(dlg, surface));
  WhenShown(dlg, [&] {
    dlg.ComboBox1->setCurrentIndex(1);
    ClickRow(0);
    // Here the pick is still valid, so only the cancel keeps A from being deleted.
    dlg.reject();
  });
  EXPECT_FALSE(DeleteItemClick(dlg, surface));
  EXPECT_EQ(surface.Entities.Count(), 3u);
  EXPECT_EQ(surface.Domains.Count(), 1u);
  EXPECT_EQ(surface.Relations.Count(), 1u);
}

TEST_F(FindDlg, SameNamesToldApartByPosition) {
  auto twin = std::make_unique<TDomain>();
  twin->SetName("Money");
  TDomain* second = surface.AddDomain(std::move(twin));
  TDomain* first = surface.Domains.Object(0);
  WhenShown(dlg, [&] {
    // The twin was added last and stands in row 1, so the first domain must be the one that
    // remains.
    ClickRow(1);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(DeleteItemClick(dlg, surface));
  ASSERT_EQ(surface.Domains.Count(), 1u);
  EXPECT_EQ(surface.Domains.Object(0), first);
  EXPECT_NE(surface.Domains.Object(0), second);
}

TEST_F(FindDlg, EmptyListKeepsOkDisabled) {
  surface.Clear();
  dlg.PrepareForDelete(surface);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.ListBox1->count(), 0);
  EXPECT_FALSE(dlg.OKBtn->isEnabled());
  // With no rows the click lands on empty space, which must not count as a pick.
  QTest::mouseClick(dlg.ListBox1->viewport(), Qt::LeftButton);
  EXPECT_FALSE(dlg.OKBtn->isEnabled());
}

}  // namespace
}  // namespace tavix
