/*
 * Checks how a parent's key attributes are carried into its children as foreign key copies. A
 * plain relation puts the copies among the child's other attributes, where they stop; a primary
 * relation puts them into the child's key, from where further relations carry them on. Adding,
 * renaming, retyping and deleting a key must therefore reach copies several levels down, and a
 * cycle of primary relations must be refused because keys would travel round it without end. The
 * tests change a parent or a relation, compare the name lists of the entities below, and mostly
 * finish with ExpectConsistent.
 */
#include <algorithm>

#include "model/ModelFixture.h"

namespace tavix {
namespace {

using Strings = std::vector<std::string>;

// Adds short ways to read name lists and a check of the whole diagram. These helpers change
// nothing in the model, so they can be called between any two steps of a test.
class Migration : public test::ModelFixture {
 protected:
  Strings Keys(const TEntity* e) const { return Names(e->PrimaryKey()); }
  Strings NonKeys(const TEntity* e) const { return Names(e->Attributes()); }
  static Strings Entries(const TRelation* r) { return Names(r->ForeignKeys()); }

  // Every relation has one entry per parent key, named as that key, whose copy sits in the
  // child list the relation relates to; every list entry is named as its attribute.
  void ExpectConsistent() const {
    for (const auto& re : diagram.Relations) {
      const TRelation* r = re.Object;
      // The loop below indexes the entries and looks up a source for each, so the counts must
      // agree first. A failed ASSERT returns from this function alone; the calling test goes on.
      ASSERT_EQ(r->ForeignKeys().Count(), r->Parent->PrimaryKey().Count()) << r->RelationName();
      for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(r->ForeignKeys().Count()); ++i) {
        const TAttribute* source = r->ForeignKeySource(i);
        const TAttribute* copy = r->ForeignKeys().Object(i);
        // Membership is checked rather than equal positions: a key inserted at the front of the
        // parent has its copy added at the end in the child, so the two orders can differ.
        EXPECT_TRUE(r->Parent->PrimaryKey().Contains(source)) << r->RelationName();
        // The entry is compared with the source's name, not the copy's, because a copy may have
        // been given a name of its own in the child.
        EXPECT_EQ(r->ForeignKeys().Text(i), source->Name()) << r->RelationName();
        EXPECT_TRUE(copy->IsForeignKey);
        // A copy must be in the list that fits the kind of relation and absent from the other,
        // which catches a switch that adds the copy to one list without taking it out of the
        // other.
        const TAttributeList& in = r->RelateToPrimaryKey() ? r->Child->PrimaryKey() : r->Child->Attributes();
        const TAttributeList& out = r->RelateToPrimaryKey() ? r->Child->Attributes() : r->Child->PrimaryKey();
        EXPECT_TRUE(in.Contains(copy)) << r->RelationName();
        EXPECT_FALSE(out.Contains(copy)) << r->RelationName();
      }
    }
    for (const auto& ee : diagram.Entities)
      for (const TAttributeList* list : {&ee.Object->PrimaryKey(), &ee.Object->Attributes()})
        for (const auto& entry : *list) EXPECT_EQ(entry.Text, entry.Object->Name());
  }
};

TEST_F(Migration, NewRelationCopiesEveryParentKeyIntoTheChildsAttributes) {
  TEntity* customer = Entity("Customer");
  TEntity* order = Entity("Order");
  TAttribute* id = Key(customer, "Id");
  TAttribute* region = Key(customer, "Region");
  // The source is changed before the relation is made. Of these three settings just the type
  // reaches the copy, which starts with nulls allowed and no description.
  id->SetColumnType("Integer");
  id->AllowNulls = false;
  id->Description = {"who"};
  NonKey(order, "Note");
  TRelation* r = Relate(customer, order);
  EXPECT_FALSE(r->RelateToPrimaryKey());
  EXPECT_EQ(NonKeys(order), (Strings{"Note", "Id", "Region"}));
  EXPECT_TRUE(Keys(order).empty());
  EXPECT_EQ(Entries(r), (Strings{"Id", "Region"}));
  // Note was there first, so the copy of Id is at position 1. The relation's entry and the child's
  // list share one attribute object.
  EXPECT_EQ(r->ForeignKeys().Object(0), order->Attributes().Object(1));
  EXPECT_EQ(r->ForeignKeySource(0), id);
  EXPECT_EQ(r->ForeignKeySource(1), region);
  const TAttribute* copy = r->ForeignKeys().Object(0);
  EXPECT_TRUE(copy->IsForeignKey);
  EXPECT_EQ(copy->ColumnName(), "Id");
  EXPECT_EQ(copy->ColumnType(), "Integer");
  EXPECT_TRUE(copy->AllowNulls);
  EXPECT_TRUE(copy->Description.empty());
  ExpectConsistent();
}

TEST_F(Migration, AParentWithoutKeysGivesAnEmptyEntryListAndCarriesLaterKeys) {
  TEntity* customer = Entity("Customer", 0, 0);
  TEntity* order = Entity("Order", 200, 0);
  TRelation* r = Relate(customer, order);
  EXPECT_TRUE(r->ForeignKeys().Empty());
  EXPECT_TRUE(NonKeys(order).empty());
  // Recording starts after the relation is made, so the repaint checked below comes from adding
  // the key.
  RecordRepaints(*order);
  Key(customer, "Id");
  EXPECT_EQ(Entries(r), Strings{"Id"});
  EXPECT_EQ(NonKeys(order), Strings{"Id"});
  EXPECT_TRUE(order->Attributes().Object(0)->IsForeignKey);
  // The child is asked to repaint.
  EXPECT_TRUE(Repainted(order->BoundsRect()));
  ExpectConsistent();
}

TEST_F(Migration, TwoRelationsFromOneParentToOneChildMakeTheirOwnCopies) {
  TEntity* person = Entity("Person");
  TEntity* marriage = Entity("Marriage");
  Key(person, "Id");
  TRelation* first = Relate(person, marriage);
  TRelation* second = Relate(person, marriage);
  Key(person, "Born");
  // Each relation copied Id when it was made; then Born was carried by the first and by the
  // second. The first relation thus owns positions 0 and 2, the second 1 and 3.
  EXPECT_EQ(NonKeys(marriage), (Strings{"Id", "Id", "Born", "Born"}));
  EXPECT_NE(first->ForeignKeys().Object(0), second->ForeignKeys().Object(0));
  EXPECT_EQ(first->ForeignKeys().Object(1), marriage->Attributes().Object(2));
  EXPECT_EQ(second->ForeignKeys().Object(1), marriage->Attributes().Object(3));

  person->RenameKeyAttribute(0, "PersonId");
  EXPECT_EQ(NonKeys(marriage), (Strings{"PersonId", "PersonId", "Born", "Born"}));

  // Takes out the copies at 0 and 2, those of the first relation, although the second has copies
  // of the same names. The pointer checks below prove that the right pair stayed.
  diagram.DeleteRelation(diagram.Relations.IndexOfObject(first));
  EXPECT_EQ(NonKeys(marriage), (Strings{"PersonId", "Born"}));
  EXPECT_EQ(marriage->Attributes().Object(0), second->ForeignKeys().Object(0));
  EXPECT_EQ(marriage->Attributes().Object(1), second->ForeignKeys().Object(1));
  ExpectConsistent();
}

TEST_F(Migration, ARelationFromAnEntityToItselfCopiesIntoItsOwnAttributes) {
  TEntity* employee = Entity("Employee");
  Key(employee, "EmpNo");
  // Parent and child are the same entity. The copy goes into the non-key attributes, which are not
  // carried any further, so the migration ends after one step.
  TRelation* manager = Relate(employee, employee);
  EXPECT_EQ(Keys(employee), Strings{"EmpNo"});
  EXPECT_EQ(NonKeys(employee), Strings{"EmpNo"});
  Key(employee, "Branch");
  EXPECT_EQ(NonKeys(employee), (Strings{"EmpNo", "Branch"}));
  employee->RenameKeyAttribute(0, "EmployeeNo");
  EXPECT_EQ(NonKeys(employee), (Strings{"EmployeeNo", "Branch"}));
  // Retypes the key Branch at key position 1; its copy happens to sit at position 1 of the other
  // list as well.
  employee->SetColumnType(true, 1, "Integer");
  EXPECT_EQ(employee->Attributes().Object(1)->ColumnType(), "Integer");
  ExpectConsistent();
  employee->DeleteKeyAttribute(1);
  EXPECT_EQ(Keys(employee), Strings{"EmployeeNo"});
  EXPECT_EQ(NonKeys(employee), Strings{"EmployeeNo"});
  EXPECT_EQ(Entries(manager), Strings{"EmployeeNo"});
  // Deleting the relation removes the copies but leaves the keys they were made from.
  diagram.DeleteRelation(0);
  EXPECT_TRUE(NonKeys(employee).empty());
  EXPECT_EQ(Keys(employee), Strings{"EmployeeNo"});
}

// A relation put into Relations by hand, past the diagram's add operation, is still found:
// the lookups fall back to walking the list.
TEST_F(Migration, ARelationAddedToTheListDirectlyStillCarriesKeys) {
  TEntity* customer = Entity("Customer");
  TEntity* order = Entity("Order");
  TRelation* added = Relate(customer, order);
  // Both ends are set by hand before the relation goes into the list, since a lookup by walking
  // the list needs them to recognise it.
  auto r = std::make_unique<TRelation>(&diagram);
  r->Parent = customer;
  r->Child = order;
  // Ownership passes to the list; the returned pointer is what the checks below use.
  TRelation* direct = diagram.Relations.Add("Direct", std::move(r));
  Key(customer, "Id");
  // Two copies of one key: one through the relation made in the usual way and one through the
  // relation put in directly.
  EXPECT_EQ(NonKeys(order), (Strings{"Id", "Id"}));
  EXPECT_EQ(added->ForeignKeys().Count(), 1u);
  EXPECT_EQ(direct->ForeignKeys().Count(), 1u);
  EXPECT_EQ(diagram.RelationsTouching(*order), (std::vector<TRelation*>{added, direct}));
  // Customer is at position 0. Deleting it takes both relations along, and with them their copies
  // in Order.
  diagram.DeleteEntity(0);
  EXPECT_TRUE(diagram.Relations.Empty());
  EXPECT_TRUE(order->Attributes().Empty());
}

// Region -> Store -> Sale, both primary relations.
class Chain : public Migration {
 protected:
  // Region starts without a key, so each test decides what travels. Store then has the key
  // StoreNo, and Sale has SaleNo followed by its copy of StoreNo.
  Chain() {
    region = Entity("Region");
    store = Entity("Store");
    sale = Entity("Sale");
    Key(store, "StoreNo");
    Key(sale, "SaleNo");
    toStore = Relate(region, store);
    toStore->SetRelateToPrimaryKey(true);
    toSale = Relate(store, sale);
    toSale->SetRelateToPrimaryKey(true);
  }
  // Position 1 follows StoreNo, so this is the copy of Region's first carried key. It is valid
  // only once Region has a key. SaleCopy works the same way at position 2, behind SaleNo and
  // StoreNo.
  TAttribute* StoreCopy() const { return store->PrimaryKey().Object(1); }
  TAttribute* SaleCopy() const { return sale->PrimaryKey().Object(2); }

  // Plain pointers to objects held by the diagram: after a test deletes one of them through the
  // diagram, its pointer must not be used again.
  TEntity* region;
  TEntity* store;
  TEntity* sale;
  TRelation* toStore;
  TRelation* toSale;
};

TEST_F(Chain, AnAddedKeyTravelsDownBothLevels) {
  ASSERT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo"}));
  Key(region, "Id");
  EXPECT_EQ(Keys(store), (Strings{"StoreNo", "Id"}));
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "Id"}));
  EXPECT_EQ(Entries(toStore), Strings{"Id"});
  EXPECT_EQ(Entries(toSale), (Strings{"StoreNo", "Id"}));
  // The copy in Sale is a copy of the copy in Store.
  EXPECT_EQ(toSale->ForeignKeySource(1), StoreCopy());
  EXPECT_TRUE(SaleCopy()->IsForeignKey);
  // The copy went into Store's key alone, as the relation is primary.
  EXPECT_TRUE(NonKeys(store).empty());
  ExpectConsistent();
}

TEST_F(Chain, AnInsertedKeyIsCarriedToTheEndOfTheChildsKey) {
  Key(region, "Id");
  region->InsertKeyAttribute(0, "Country");
  EXPECT_EQ(Keys(region), (Strings{"Country", "Id"}));
  // The position in the parent is not passed on: Country is first in Region but is appended after
  // Id in Store and again in Sale.
  EXPECT_EQ(Keys(store), (Strings{"StoreNo", "Id", "Country"}));
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "Id", "Country"}));
  ExpectConsistent();
}

TEST_F(Chain, ARenamedKeyRenamesTheCopiesAndTheEntries) {
  Key(region, "Id");
  region->RenameKeyAttribute(0, "Region Id");
  EXPECT_EQ(Keys(store), (Strings{"StoreNo", "Region Id"}));
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "Region Id"}));
  // The column name follows too: "Region Id" becomes "Region_Id" in the copy and in the copy of
  // that copy.
  EXPECT_EQ(StoreCopy()->ColumnName(), "Region_Id");
  EXPECT_EQ(SaleCopy()->ColumnName(), "Region_Id");
  EXPECT_EQ(Entries(toStore), Strings{"Region Id"});
  EXPECT_EQ(Entries(toSale), (Strings{"StoreNo", "Region Id"}));
  ExpectConsistent();
}

TEST_F(Chain, ARetypedKeyRetypesTheCopiesButACopyCannotBeRetyped) {
  Key(region, "Id");
  region->SetColumnType(true, 0, "Integer");
  EXPECT_EQ(StoreCopy()->ColumnType(), "Integer");
  EXPECT_EQ(SaleCopy()->ColumnType(), "Integer");
  region->ChangeColumnType(true, 0, "Decimal(10,2)");
  EXPECT_EQ(SaleCopy()->ColumnType(), "Decimal(10,2)");
  // Position 1 in Store is the copy of Region's Id, so the user's operation is refused and nothing
  // travels on to Sale.
  store->ChangeColumnType(true, 1, "Char(4)");
  EXPECT_EQ(StoreCopy()->ColumnType(), "Decimal(10,2)");
  EXPECT_EQ(SaleCopy()->ColumnType(), "Decimal(10,2)");
  // The copy's own key type does reach its copies when set directly (the relations' step).
  store->SetColumnType(true, 0, "Integer");
  EXPECT_EQ(sale->PrimaryKey().Object(1)->ColumnType(), "Integer");
}

TEST_F(Chain, ADeletedKeyTakesItsCopiesAtBothLevels) {
  Key(region, "Id");
  Key(region, "Code");
  // Deletes Id and keeps Code, so the gap must close in both children and in the entries of both
  // relations.
  region->DeleteKeyAttribute(0);
  EXPECT_EQ(Keys(store), (Strings{"StoreNo", "Code"}));
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "Code"}));
  EXPECT_EQ(Entries(toStore), Strings{"Code"});
  EXPECT_EQ(Entries(toSale), (Strings{"StoreNo", "Code"}));
  ExpectConsistent();
}

TEST_F(Chain, ACopyRenamedInTheChildKeepsItsNameWhileTheEntryFollowsTheParent) {
  Key(region, "Id");
  // Store's copy gets its own name. Sale's copy follows it, because its source is Store's copy and
  // not Region's Id; the entry of toStore still bears Region's name.
  store->RenameKeyAttribute(1, "StoreRegion");
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "StoreRegion"}));
  EXPECT_EQ(Entries(toStore), Strings{"Id"});
  EXPECT_EQ(Entries(toSale), (Strings{"StoreNo", "StoreRegion"}));

  // This rename reaches the entry of toStore and goes no further: Store's copy keeps the name
  // given in Store, so there is nothing new for Sale to follow.
  region->RenameKeyAttribute(0, "RegionId");
  EXPECT_EQ(Keys(store), (Strings{"StoreNo", "StoreRegion"}));
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "StoreRegion"}));
  EXPECT_EQ(Entries(toStore), Strings{"RegionId"});
  EXPECT_EQ(Entries(toSale), (Strings{"StoreNo", "StoreRegion"}));
  ExpectConsistent();

  // The renamed copies still follow their source's type and removal.
  region->SetColumnType(true, 0, "Integer");
  EXPECT_EQ(SaleCopy()->ColumnType(), "Integer");
  // Removal goes by the link between source and copy, so the different names do not keep the
  // copies alive.
  region->DeleteKeyAttribute(0);
  EXPECT_EQ(Keys(store), Strings{"StoreNo"});
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo"}));
  ExpectConsistent();
}

TEST_F(Chain, DeletingAPrimaryRelationRemovesItsCopiesAndTheirCopies) {
  Key(region, "Id");
  Key(region, "Code");
  // Store loses its copies of Id and Code, and as these were part of Store's key, Sale loses the
  // copies made from them.
  diagram.DeleteRelation(diagram.Relations.IndexOfObject(toStore));
  EXPECT_EQ(Keys(store), Strings{"StoreNo"});
  EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo"}));
  EXPECT_EQ(Entries(toSale), Strings{"StoreNo"});
  ASSERT_EQ(diagram.Relations.Count(), 1u);
  // Region's keys no longer go anywhere.
  Key(region, "Zone");
  EXPECT_EQ(Keys(store), Strings{"StoreNo"});
  ExpectConsistent();
}

TEST_F(Chain, CyclesAndSelfRelationsAreRefusedWithNothingChanged) {
  Key(region, "Id");
  // A plain relation may close a circle: its copies land in Region's non-key attributes and are
  // not carried on from there.
  TRelation* back = Relate(sale, region);
  TRelation* self = Relate(region, region);
  const Strings regionKeys = Keys(region);
  const Strings regionNonKeys = NonKeys(region);
  // The first three come from Sale's key through back, the last is Region's own Id through self.
  ASSERT_EQ(regionNonKeys, (Strings{"SaleNo", "StoreNo", "Id", "Id"}));
  // back is refused because Region already leads to Sale through two primary relations, self
  // because its parent and child are one entity.
  for (TRelation* r : {back, self}) {
    messages.shown.clear();
    r->SetRelateToPrimaryKey(true);
    EXPECT_EQ(messages.Texts(), Strings{"This cannot be a Primary Relation."}) << r->RelationName();
    EXPECT_EQ(messages.shown.at(0).kind, TRecordingMessageService::Kind::Error);
    EXPECT_FALSE(r->RelateToPrimaryKey());
    EXPECT_EQ(Keys(region), regionKeys);
    EXPECT_EQ(NonKeys(region), regionNonKeys);
    EXPECT_EQ(Keys(store), (Strings{"StoreNo", "Id"}));
    EXPECT_EQ(Keys(sale), (Strings{"SaleNo", "StoreNo", "Id"}));
  }
  ExpectConsistent();
}

TEST_F(Chain, OnlyPrimaryRelationsAreFollowedInTheCycleCheck) {
  struct Case {
    TEntity* parent;
    TEntity* child;
    bool expected;
  };
  TEntity* audit = Entity("Audit");
  // A relation is ruled out if its child already leads to its parent through primary relations.
  // Store to Region fails because Region leads to Store; Region to Sale passes, since a second
  // path in the same direction closes no circle. Audit to itself fails although it has no
  // relations at all.
  for (const Case& c : {Case{sale, region, false}, Case{store, region, false}, Case{sale, store, false},
                        Case{region, sale, true}, Case{sale, audit, true}, Case{audit, audit, false}})
    EXPECT_EQ(TRelation::CanBePrimaryRelation(c.parent, c.child, diagram), c.expected)
        << c.parent->EntityName() << " -> " << c.child->EntityName();
  // Turning Store -> Sale into a plain relation breaks the chain, so Region no longer leads to
  // Sale and the way back is free.
  toSale->SetRelateToPrimaryKey(false);
  EXPECT_TRUE(TRelation::CanBePrimaryRelation(sale, region, diagram));
  TRelation* back = Relate(sale, region);
  back->SetRelateToPrimaryKey(true);
  EXPECT_TRUE(back->RelateToPrimaryKey());
  EXPECT_TRUE(messages.shown.empty());
  // Now Store -> Sale would close Region -> Store -> Sale -> Region.
  toSale->SetRelateToPrimaryKey(true);
  EXPECT_FALSE(toSale->RelateToPrimaryKey());
  EXPECT_EQ(messages.Texts(), Strings{"This cannot be a Primary Relation."});
  ExpectConsistent();
}

TEST_F(Migration, SwitchingToTheChildsKeyAndBackMakesAndRemovesCopiesFurtherDown) {
  TEntity* customer = Entity("Customer");
  TEntity* order = Entity("Order");
  TEntity* line = Entity("Order Line");
  Key(customer, "Id");
  Key(customer, "Region");
  Key(order, "OrderNo");
  NonKey(order, "Note");
  TRelation* toOrder = Relate(customer, order);
  TRelation* toLine = Relate(order, line);
  toLine->SetRelateToPrimaryKey(true);
  // Order's copies of Customer's keys are non-key attributes at this point, so Line receives
  // OrderNo alone.
  ASSERT_EQ(Keys(line), Strings{"OrderNo"});
  TAttribute* idCopy = order->Attributes().Object(1);
  // These marks are set on the copy itself and differ from Customer's Id. They show later that the
  // same object is moved between the lists, and that Line's copy takes its type from Order's copy.
  idCopy->Description = {"kept"};
  idCopy->SetColumnType("Integer");

  // The copies move into Order's key, which makes them keys to carry, so Line gains copies of them
  // as well.
  toOrder->SetRelateToPrimaryKey(true);
  EXPECT_EQ(Keys(order), (Strings{"OrderNo", "Id", "Region"}));
  EXPECT_EQ(NonKeys(order), Strings{"Note"});
  EXPECT_EQ(order->PrimaryKey().Object(1), idCopy);
  EXPECT_EQ(idCopy->Description, Strings{"kept"});
  EXPECT_EQ(Keys(line), (Strings{"OrderNo", "Id", "Region"}));
  EXPECT_EQ(line->PrimaryKey().Object(1)->ColumnType(), "Integer");
  EXPECT_EQ(Entries(toLine), (Strings{"OrderNo", "Id", "Region"}));
  ExpectConsistent();

  toOrder->SetRelateToPrimaryKey(true);  // the same value: nothing happens
  EXPECT_EQ(Keys(line), (Strings{"OrderNo", "Id", "Region"}));

  // The move back appends the copies behind Note, and since they have left Order's key, Line's
  // copies of them are removed.
  toOrder->SetRelateToPrimaryKey(false);
  EXPECT_EQ(Keys(order), Strings{"OrderNo"});
  EXPECT_EQ(NonKeys(order), (Strings{"Note", "Id", "Region"}));
  EXPECT_EQ(order->Attributes().Object(1), idCopy);
  EXPECT_EQ(Keys(line), Strings{"OrderNo"});
  EXPECT_EQ(Entries(toLine), Strings{"OrderNo"});
  EXPECT_TRUE(messages.shown.empty());
  ExpectConsistent();
}

// Two key attributes whose names are equal ignoring case stay apart: each entry follows
// the attribute it was made from, not the first name that matches.
TEST_F(Migration, KeysEqualIgnoringCaseKeepTheirOwnCopies) {
  TEntity* parent = Entity("Part");
  TEntity* child = Entity("Stock");
  Key(parent, "Id");
  Key(parent, "Code");
  TRelation* r = Relate(parent, child);
  TAttribute* idCopy = child->Attributes().Object(0);
  TAttribute* codeCopy = child->Attributes().Object(1);

  // Both keys now read the same ignoring case. A search by name would find the first, "Id", so the
  // following steps go wrong unless each entry remembers its own source.
  parent->RenameKeyAttribute(1, "ID");
  EXPECT_EQ(NonKeys(child), (Strings{"Id", "ID"}));
  EXPECT_EQ(Entries(r), (Strings{"Id", "ID"}));

  parent->RenameKeyAttribute(1, "Code2");
  EXPECT_EQ(idCopy->Name(), "Id");
  EXPECT_EQ(codeCopy->Name(), "Code2");
  parent->RenameKeyAttribute(1, "id");
  // Retypes the second key while the names are "Id" and "id"; the copy of the first must keep
  // Char(10).
  parent->SetColumnType(true, 1, "Integer");
  EXPECT_EQ(idCopy->ColumnType(), "Char(10)");
  EXPECT_EQ(codeCopy->ColumnType(), "Integer");
  parent->SetColumnType(true, 0, "Date");
  EXPECT_EQ(idCopy->ColumnType(), "Date");
  EXPECT_EQ(codeCopy->ColumnType(), "Integer");
  ExpectConsistent();

  parent->DeleteKeyAttribute(1);
  ASSERT_EQ(child->Attributes().Count(), 1u);
  EXPECT_EQ(child->Attributes().Object(0), idCopy);
  EXPECT_EQ(Entries(r), Strings{"Id"});
  // The new key's copy is made while idCopy still exists, so the two cannot share an address.
  // Deleting position 0 then removes Id with idCopy and leaves the copy of "ID".
  Key(parent, "ID");
  parent->DeleteKeyAttribute(0);
  ASSERT_EQ(child->Attributes().Count(), 1u);
  EXPECT_EQ(NonKeys(child), Strings{"ID"});
  EXPECT_NE(child->Attributes().Object(0), idCopy);
  ExpectConsistent();
}

TEST_F(Chain, APresetPrimaryRelationIsMigratedIntoTheChildsKeyWhenAdded) {
  Key(region, "Id");
  auto cyclic = std::make_unique<TRelation>(&diagram);
  // Both ends are set before the preset, because the cycle check needs them. Region already leads
  // to Sale, so this relation is refused even before it is in the diagram.
  cyclic->Parent = sale;
  cyclic->Child = region;
  EXPECT_FALSE(cyclic->PresetRelateToPrimaryKey(true));
  EXPECT_FALSE(cyclic->RelateToPrimaryKey());
  auto self = std::make_unique<TRelation>(&diagram);
  self->Parent = self->Child = store;
  EXPECT_FALSE(self->PresetRelateToPrimaryKey(true));
  EXPECT_TRUE(messages.shown.empty());  // the reader reports it its own way

  TEntity* audit = Entity("Audit");
  auto relation = std::make_unique<TRelation>(&diagram);
  relation->Parent = sale;
  relation->Child = audit;
  // The preset is made while the relation holds no copies. Adding it then puts Sale's keys
  // straight into Audit's key, with no stop among the non-key attributes.
  ASSERT_TRUE(relation->PresetRelateToPrimaryKey(true));
  // Ownership moves to the diagram and leaves relation empty, so the test continues with the
  // returned pointer.
  TRelation* r = diagram.AddRelation(std::move(relation));
  EXPECT_TRUE(r->RelateToPrimaryKey());
  EXPECT_EQ(Keys(audit), (Strings{"SaleNo", "StoreNo", "Id"}));
  EXPECT_TRUE(NonKeys(audit).empty());
  // Once it holds copies the field is no longer preset.
  EXPECT_FALSE(r->PresetRelateToPrimaryKey(false));
  EXPECT_TRUE(r->RelateToPrimaryKey());
  // Travels three levels down, through Store and Sale into Audit, which shows that the added
  // relation carries later keys like those made in the usual way.
  Key(region, "Code");
  EXPECT_EQ(Keys(audit), (Strings{"SaleNo", "StoreNo", "Id", "Code"}));
  ExpectConsistent();
}

}  // namespace
}  // namespace tavix
