/*
 * Drives entities through their own setters and through the diagram, then reads back names,
 * attribute lists, repaints and recorded messages. A change can be turned down in three ways: a
 * name clash reports an error, deleting or retyping a foreign key copy does nothing silently, and
 * a position outside a list stops the call. The tests therefore check both that the state stayed
 * as it was and whether a message appeared. Attribute pointers are compared where it matters that
 * the same object was moved or kept, not just one of equal name.
 */
#include <functional>
#include <stdexcept>

#include "model/ModelFixture.h"

namespace tavix {
namespace {

using EntityModel = test::ModelFixture;

TEST_F(EntityModel, NameChangeOfLetterCaseAloneIsDropped) {
  TEntity* e = Entity("Customer");
  // The new text equals the entity's own name ignoring case, yet this counts as no change rather
  // than as a duplicate, so no message appears.
  e->SetEntityName("customer");
  EXPECT_EQ(e->EntityName(), "Customer");
  EXPECT_EQ(e->TableName(), "Customer");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EntityModel, TableNameFollowsTheEntityNameUntilGivenOneOfItsOwn) {
  TEntity* e = Entity("Order Line");
  ASSERT_EQ(e->TableName(), "Order_Line");
  // The table name still equals the one derived from the old entity name, "Order_Line", so the
  // rename derives it again as "Sales_Line".
  diagram.RenameEntity(0, "Sales Line");
  EXPECT_EQ(e->EntityName(), "Sales Line");
  EXPECT_EQ(e->TableName(), "Sales_Line");

  // "OL" differs from the derived "Sales_Line", which marks it as chosen by the user; later
  // renames leave it alone.
  e->SetTableName("OL");
  diagram.RenameEntity(0, "Order Line");
  EXPECT_EQ(e->TableName(), "OL");

  // The comparison counts letter case: a table name differing only in case is the user's own.
  e->SetTableName("order_line");
  diagram.RenameEntity(0, "Item Line");
  EXPECT_EQ(e->TableName(), "order_line");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EntityModel, DuplicateEntityNameIsRefusedNamingTheTextAsTyped) {
  Entity("Customer");
  TEntity* e = Entity("Order Line");
  for (const char* typed : {"CUSTOMER", "customer", "Customer"}) {
    // The recorder keeps adding messages, so it is emptied to leave just the one from this
    // attempt.
    messages.shown.clear();
    e->SetEntityName(typed);
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"Duplicate Entity Name \"" + std::string(typed) + "\"."}));
    EXPECT_EQ(messages.shown.at(0).kind, TRecordingMessageService::Kind::Error);
    EXPECT_EQ(e->EntityName(), "Order Line");
    EXPECT_EQ(e->TableName(), "Order_Line");
    // The diagram's list holds the name as entry text beside the object, so a refused rename must
    // leave both as they were.
    EXPECT_EQ(diagram.Entities.Text(1), "Order Line");
  }
}

TEST_F(EntityModel, TableNameIsCheckedAgainstEntityNamesOnly) {
  TEntity* other = Entity("Order");
  // Gives this entity a table name unlike its entity name, so the two checks below can tell which
  // of the two is compared.
  other->SetTableName("CUSTOMERS");
  TEntity* e = Entity("Customer");
  e->SetTableName("CUST");
  ASSERT_EQ(e->TableName(), "CUST");

  e->SetTableName("customer");  // its own entity name counts too
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Table Name \"customer\"."}));
  EXPECT_EQ(e->TableName(), "CUST");

  messages.shown.clear();
  // Clashes with the entity name "Order" ignoring case, although that entity's table is called
  // "CUSTOMERS" by now.
  e->SetTableName("ORDER");
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Duplicate Table Name \"ORDER\"."}));
  EXPECT_EQ(e->TableName(), "CUST");

  messages.shown.clear();
  e->SetTableName("CUSTOMERS");  // another table of that name is no obstacle
  EXPECT_EQ(e->TableName(), "CUSTOMERS");
  // An empty table name is accepted without a message, unlike an empty column name, which an
  // attribute refuses.
  e->SetTableName("");
  EXPECT_EQ(e->TableName(), "");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EntityModel, SelectionSetsThePenAndRepaintsTheBoxOnlyOnAChange) {
  TEntity* e = Entity("Customer", 40, 50);
  // Recording begins once the entity exists, so the counts below come from the selection changes.
  RecordRepaints(*e);
  e->SetSelected(true);
  EXPECT_EQ(e->PenColor(), clRed);
  EXPECT_EQ(repaints, std::vector<TRect>{e->BoundsRect()});
  // Selecting what is already selected asks for no second repaint, so the count stays at 1.
  e->SetSelected(true);
  EXPECT_EQ(repaints.size(), 1u);
  e->SetSelected(false);
  EXPECT_EQ(e->PenColor(), clBlack);
  EXPECT_EQ(repaints.size(), 2u);
}

TEST_F(EntityModel, InsertedAttributesTakeNameDerivedColumnAndDefaultType) {
  TEntity* e = Entity("Order");
  e->InsertKeyAttribute(0, "Order No");
  e->InsertKeyAttribute(1, "2nd Line");  // position equal to the count appends
  // Inserting at 0 pushes the other two back, so "Order No" is now at position 1 and "2nd Line" at
  // 2.
  e->InsertKeyAttribute(0, "Branch");
  EXPECT_EQ(Names(e->PrimaryKey()), (std::vector<std::string>{"Branch", "Order No", "2nd Line"}));
  const TAttribute* a = e->PrimaryKey().Object(1);
  EXPECT_EQ(a->Name(), "Order No");
  EXPECT_EQ(a->ColumnName(), "Order_No");
  EXPECT_EQ(a->ColumnType(), "Char(10)");
  EXPECT_FALSE(a->IsForeignKey);
  // The derived "2nd_Line" would begin with a digit, which is no valid column name, so the column
  // stays empty while the attribute itself is still inserted.
  EXPECT_EQ(e->PrimaryKey().Object(2)->ColumnName(), "");

  e->InsertNonKeyAttribute(0, "Unit Price");
  e->InsertNonKeyAttribute(0, "Qty");
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"Qty", "Unit Price"}));
  EXPECT_EQ(e->Attributes().Object(1)->ColumnName(), "Unit_Price");
  EXPECT_EQ(e->Attributes().Object(1)->ColumnType(), "Char(10)");
}

TEST_F(EntityModel, RenamingKeepsEntryAndNameTogetherAndAnInvalidColumnName) {
  TEntity* e = Entity("Order");
  Key(e, "Order No");
  NonKey(e, "Unit Price");
  // The hyphen is not turned into an underscore, so no valid column name can be derived and
  // "Order_No" stays. The next rename, "Order Id", derives cleanly and replaces it.
  e->RenameKeyAttribute(0, "Order-No");
  EXPECT_EQ(e->PrimaryKey().Text(0), "Order-No");
  EXPECT_EQ(e->PrimaryKey().Object(0)->Name(), "Order-No");
  EXPECT_EQ(e->PrimaryKey().Object(0)->ColumnName(), "Order_No");
  e->RenameKeyAttribute(0, "Order Id");
  EXPECT_EQ(e->PrimaryKey().Object(0)->ColumnName(), "Order_Id");
  e->RenameNonKeyAttribute(0, "Price ($)");
  EXPECT_EQ(e->Attributes().Text(0), "Price ($)");
  EXPECT_EQ(e->Attributes().Object(0)->ColumnName(), "Unit_Price");
}

TEST_F(EntityModel, UnlinkKeepsTheAttributeAliveDeleteFreesIt) {
  TEntity* e = Entity("Order");
  TAttribute* k = Key(e, "Id");
  TAttribute* n = NonKey(e, "Note");
  // Unlinking hands ownership to the caller: the entity no longer holds the attribute, so it is
  // put into a unique_ptr at once to be freed at the end of the test.
  std::unique_ptr<TAttribute> unlinked(e->UnlinkKeyAttribute(0));
  EXPECT_EQ(unlinked.get(), k);
  EXPECT_TRUE(e->PrimaryKey().Empty());
  std::unique_ptr<TAttribute> unlinked2(e->UnlinkNonKeyAttribute(0));
  EXPECT_EQ(unlinked2.get(), n);
  EXPECT_TRUE(e->Attributes().Empty());
  // Unlinking emptied both lists, so they are filled again to give the delete calls something at
  // position 0.
  Key(e, "Id");
  NonKey(e, "Note");
  e->DeleteKeyAttribute(0);
  e->DeleteNonKeyAttribute(0);
  EXPECT_TRUE(e->PrimaryKey().Empty());
  EXPECT_TRUE(e->Attributes().Empty());
}

TEST_F(EntityModel, ColumnTypeOfEitherListAndDecimalTypesWhole) {
  TEntity* e = Entity("Order");
  Key(e, "Id");
  NonKey(e, "Amount");
  // The first argument picks the list, true for the primary key and false for the other
  // attributes. The comma inside "Decimal(10,2)" belongs to the type and must not split it.
  e->SetColumnType(false, 0, "Decimal(10,2)");
  EXPECT_EQ(e->Attributes().Object(0)->ColumnType(), "Decimal(10,2)");
  EXPECT_EQ(e->PrimaryKey().Object(0)->ColumnType(), "Char(10)");
  e->ChangeColumnType(true, 0, "Integer");
  EXPECT_EQ(e->PrimaryKey().Object(0)->ColumnType(), "Integer");
}

// The copies of a parent key: deletion and type changes through the user's operations are
// silently refused, renaming is not.
TEST_F(EntityModel, ForeignKeyCopiesResistDeleteAndTypeChangeButNotRename) {
  TEntity* parent = Entity("Customer");
  TEntity* child = Entity("Order");
  Key(parent, "Id");
  // A new relation is not primary, so the copy of Id lands among Order's non-key attributes, at
  // position 0.
  TRelation* r = Relate(parent, child);
  TAttribute* copy = child->Attributes().Object(0);
  ASSERT_TRUE(copy->IsForeignKey);

  child->DeleteNonKeyAttribute(0);
  child->ChangeColumnType(false, 0, "Integer");
  EXPECT_EQ(child->Attributes().Count(), 1u);
  EXPECT_EQ(child->Attributes().Object(0), copy);
  EXPECT_EQ(copy->ColumnType(), "Char(10)");

  // Renaming goes through for a copy, and the entry text in the list changes together with the
  // attribute's name.
  child->RenameNonKeyAttribute(0, "Customer Id");
  EXPECT_EQ(copy->Name(), "Customer Id");
  EXPECT_EQ(child->Attributes().Text(0), "Customer Id");

  // Making the relation primary moves the same copy object into Order's key, so the refusals can
  // be tried again on the other list.
  r->SetRelateToPrimaryKey(true);
  ASSERT_EQ(child->PrimaryKey().Object(0), copy);
  child->DeleteKeyAttribute(0);
  child->ChangeColumnType(true, 0, "Integer");
  EXPECT_EQ(child->PrimaryKey().Object(0), copy);
  EXPECT_EQ(copy->ColumnType(), "Char(10)");
  EXPECT_TRUE(messages.shown.empty());
}

// An operation that can refuse says whether it did: true exactly when the entity or the
// relation changed.
TEST_F(EntityModel, RefusingOperationsReturnWhetherTheyChangedAnything) {
  using Run = std::function<bool(TEntity & order, TRelation & toOrder, TRelation & back)>;
  // One operation to try: run performs it on a fresh model and done is both the result it must
  // return and whether the state must differ afterwards.
  struct Case {
    const char* what;
    bool toOrderPrimary;  // made primary before the operation
    Run run;
    bool done;
  } cases[] = {
      {"entity name taken", false,
       [](TEntity& o, TRelation&, TRelation&) { return o.SetEntityName("CUSTOMER"); }, false},
      {"entity name free", false, [](TEntity& o, TRelation&, TRelation&) { return o.SetEntityName("Sale"); },
       true},
      {"table name taken", false,
       [](TEntity& o, TRelation&, TRelation&) { return o.SetTableName("Customer"); }, false},
      {"table name free", false, [](TEntity& o, TRelation&, TRelation&) { return o.SetTableName("Orders"); },
       true},
      {"delete a copy", false, [](TEntity& o, TRelation&, TRelation&) { return o.DeleteNonKeyAttribute(1); },
       false},
      {"delete a non-key", false,
       [](TEntity& o, TRelation&, TRelation&) { return o.DeleteNonKeyAttribute(0); }, true},
      {"delete a key", false, [](TEntity& o, TRelation&, TRelation&) { return o.DeleteKeyAttribute(0); },
       true},
      {"retype a copy", false,
       [](TEntity& o, TRelation&, TRelation&) { return o.ChangeColumnType(false, 1, "Integer"); }, false},
      {"retype a non-key", false,
       [](TEntity& o, TRelation&, TRelation&) { return o.ChangeColumnType(false, 0, "Integer"); }, true},
      {"primary relation", false,
       [](TEntity&, TRelation& r, TRelation&) { return r.SetRelateToPrimaryKey(true); }, true},
      {"primary relation closing a cycle", true,
       [](TEntity&, TRelation&, TRelation& back) { return back.SetRelateToPrimaryKey(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from an empty diagram, so no change made by an earlier case leaks in and
    // names such as "Customer" are free again.
    diagram.Clear();
    TEntity* customer = Entity("Customer");
    TEntity* order = Entity("Order");
    Key(customer, "Id");
    Key(order, "OrderNo");
    NonKey(order, "Note");
    TRelation* toOrder = Relate(customer, order);  // its copy is Order's second non-key
    // Runs the opposite way to toOrder. Both may exist as plain relations; with toOrder primary,
    // making this one primary too would close Customer -> Order -> Customer.
    TRelation* back = Relate(order, customer);
    ASSERT_TRUE(order->Attributes().Object(1)->IsForeignKey);
    if (c.toOrderPrimary) {
      ASSERT_TRUE(toOrder->SetRelateToPrimaryKey(true));
    }
    // A snapshot by value of names, relation kinds and the attributes with their types. It is
    // taken before and after the operation, so a partial change would show up as well.
    const auto state = [&] {
      std::vector<std::string> out{order->EntityName(), order->TableName(),
                                   toOrder->RelateToPrimaryKey() ? "primary" : "plain",
                                   back->RelateToPrimaryKey() ? "back primary" : "back plain"};
      // Customer's attributes belong in the snapshot because they hold the copy of Order's key
      // made by the relation back.
      for (const TAttributeList* list : {&order->PrimaryKey(), &order->Attributes(), &customer->Attributes()})
        for (const auto& entry : *list) out.push_back(entry.Text + " " + entry.Object->ColumnType());
      return out;
    };
    const std::vector<std::string> before = state();
    EXPECT_EQ(c.run(*order, *toOrder, *back), c.done);
    // Compares in both directions: a refusal that altered something fails here, and so does a
    // reported success that altered nothing.
    EXPECT_EQ(state() != before, c.done);
  }
}

// The reader restores the file's order of the lists: an entry moved to a position shifts
// those between by one.
TEST_F(EntityModel, MovingAnAttributeShiftsThoseBetween) {
  TEntity* e = Entity("Order");
  for (const char* name : {"A", "B", "C", "D"}) NonKey(e, name);
  TAttribute* b = e->Attributes().Object(1);
  // The target is the position the entry has after the move: B goes from 1 to 3 and ends last,
  // while C and D each step forward by one.
  e->MoveAttribute(false, 1, 3);
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"A", "C", "D", "B"}));
  EXPECT_EQ(e->Attributes().Object(3), b);
  e->MoveAttribute(false, 3, 0);
  EXPECT_EQ(Names(e->Attributes()), (std::vector<std::string>{"B", "A", "C", "D"}));
  Key(e, "K");
  // Moving an entry onto its own position is allowed and changes nothing.
  e->MoveAttribute(true, 0, 0);
  EXPECT_EQ(Names(e->PrimaryKey()), std::vector<std::string>{"K"});
}

// Positions come from the same lists; one from outside is a caller's error that must stop
// loudly and leave memory and the entity untouched.
TEST_F(EntityModel, PositionsOutsideTheListsFailLoudly) {
  TEntity* e = Entity("Order");
  Key(e, "Id");
  NonKey(e, "Note");
  // Both lists hold one entry, so 0 is the one valid position for existing entries. Inserting also
  // takes 1, the count, which is why the insert into the key tries 2. For a move both positions
  // must lie inside the list, so a target of 1 fails too.
  const std::vector<std::function<void()>> calls = {
      [&] { e->InsertKeyAttribute(2, "x"); },
      [&] { e->InsertNonKeyAttribute(-1, "x"); },
      [&] { e->RenameKeyAttribute(1, "x"); },
      [&] { e->RenameNonKeyAttribute(5, "x"); },
      [&] { e->UnlinkKeyAttribute(-1); },
      [&] { e->UnlinkNonKeyAttribute(1); },
      [&] { e->DeleteKeyAttribute(1); },
      [&] { e->DeleteNonKeyAttribute(-3); },
      [&] { e->SetColumnType(true, 1, "Integer"); },
      [&] { e->SetColumnType(false, 1, "Integer"); },
      [&] { e->ChangeColumnType(true, -1, "x"); },
      [&] { e->ChangeColumnType(false, 9, "x"); },
      [&] { e->MoveAttribute(false, 0, 1); },
      [&] { e->MoveAttribute(true, 1, 0); },
      [&] { e->SetListText(true, 1, "x"); },
  };
  // The failure depends on the build: with NDEBUG defined the call throws, otherwise it ends the
  // process with a message. A death test runs its call in a child process, so the loop goes on to
  // the next call either way.
  for (std::size_t i = 0; i < calls.size(); ++i) {
#ifdef NDEBUG
    EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
#else
    EXPECT_DEATH(calls[i](), "outside a list") << "call " << i;
#endif
  }
  // After the calls that threw, both lists still hold their single entries, under the old names
  // and with the old type.
  EXPECT_EQ(Names(e->PrimaryKey()), std::vector<std::string>{"Id"});
  EXPECT_EQ(Names(e->Attributes()), std::vector<std::string>{"Note"});
  EXPECT_EQ(e->PrimaryKey().Object(0)->ColumnType(), "Char(10)");
}

}  // namespace
}  // namespace tavix
