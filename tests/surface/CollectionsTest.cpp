/*
 * Checks how a drawing surface manages its lists of domains, entities, relations and labels:
 * default naming, renaming, deleting, clearing and destruction order. Objects enter through the
 * surface's Add methods, which take a unique_ptr and hand back a raw pointer, so a test may use
 * that pointer just until the surface drops the object. A list entry carries its own text beside
 * the object, and the two are compared separately because some renames change one without the
 * other. The removal tests write down the expected sequence of controls before deleting anything,
 * then compare it by address with the sequence the surface reported.
 */
#include <functional>
#include <stdexcept>

#include "surface/SurfaceFixture.h"

namespace tavix {
namespace {

using Strings = std::vector<std::string>;

// Adds domains and labels through the surface rather than straight into its lists, so each helper
// call also goes through default naming and the counters.
class Collections : public test::SurfaceFixture {
 protected:
  // Reads the text stored in the list entry, not the name held by the object, so an entry left
  // stale by a rename shows up here.
  template <class T>
  static Strings Texts(const TNameList<T>& list) {
    Strings out;
    for (const auto& entry : list) out.push_back(entry.Text);
    return out;
  }
  // An empty name leaves the choice to the surface, which then fills in its default.
  TDomain* Domain(const std::string& name) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    return surface.AddDomain(std::move(d));
  }
  // The argument sets the caption only. The label's Name comes from the surface, whether or not a
  // caption was given.
  TTextLabel* Label(const std::string& caption = "") {
    auto l = std::make_unique<TTextLabel>();
    l->SetCaption(caption);
    return surface.AddLabel(std::move(l));
  }
  // A counter holds the number the next add will use, so after n adds on a fresh surface it stands
  // at n + 1.
  void ExpectCountersAt(int domain, int entity, int relation, int label) const {
    EXPECT_EQ(surface.DomainCounter, domain);
    EXPECT_EQ(surface.EntityCounter, entity);
    EXPECT_EQ(surface.RelationCounter, relation);
    EXPECT_EQ(surface.LabelCounter, label);
  }
};

TEST_F(Collections, ANewSurfaceIsEmptyWithEveryCounterAtOne) {
  EXPECT_TRUE(surface.Domains.Empty());
  EXPECT_TRUE(surface.Entities.Empty());
  EXPECT_TRUE(surface.Relations.Empty());
  EXPECT_TRUE(surface.Labels.Empty());
  ExpectCountersAt(1, 1, 1, 1);
  EXPECT_EQ(surface.PickedParent, nullptr);
  EXPECT_EQ(surface.DiagramName, "");
  EXPECT_EQ(surface.DiagramComment, "");
  EXPECT_EQ(surface.Width(), 25);
  EXPECT_EQ(surface.Height(), 25);
}

TEST_F(Collections, DefaultNamesUseTheCounterWhichAdvancesOnEveryAdd) {
  EXPECT_EQ(Domain("")->Name(), "Domain1");
  // A named domain uses up a number as well: Money takes 2, which is why the next unnamed domain
  // is Domain3 and not Domain2.
  EXPECT_EQ(Domain("Money")->Name(), "Money");
  EXPECT_EQ(Domain("")->Name(), "Domain3");
  EXPECT_EQ(Texts(surface.Domains), (Strings{"Domain1", "Money", "Domain3"}));

  Entity("Customer");
  Entity("Order");
  Entity("Product");
  // The three named entities used up 1 to 3, so this one gets 4, and its table name gets the same
  // default.
  TEntity* e = Entity("");
  EXPECT_EQ(e->EntityName(), "Entity4");
  EXPECT_EQ(e->TableName(), "Entity4");

  TRelation* named = nullptr;
  {
    // Built by hand so that the name is already set when AddRelation runs. The add must keep it
    // and still advance the counter, which the unnamed relation below shows by becoming Relation2.
    auto r = std::make_unique<TRelation>(&surface);
    r->Parent = surface.Entities.Object(0);
    r->Child = surface.Entities.Object(1);
    r->SetRelationName("Places");
    named = surface.AddRelation(std::move(r));
  }
  TRelation* unnamed = Relate(surface.Entities.Object(1), surface.Entities.Object(2));
  EXPECT_EQ(named->RelationName(), "Places");
  EXPECT_EQ(unnamed->RelationName(), "Relation2");
  EXPECT_EQ(unnamed->NameLabel().Caption(), "Relation2");
  EXPECT_EQ(Texts(surface.Relations), (Strings{"Places", "Relation2"}));

  TTextLabel* first = Label();
  // A given caption survives the add, line break included, while the name still comes from the
  // counter. The list shows the name, so its entry reads Label2 and not the caption.
  TTextLabel* kept = Label("Read me\nplease");
  EXPECT_EQ(first->Name, "Label1");
  EXPECT_EQ(first->Caption(), "Label1");
  EXPECT_EQ(kept->Name, "Label2");
  EXPECT_EQ(kept->Caption(), "Read me\nplease");
  EXPECT_EQ(Texts(surface.Labels), (Strings{"Label1", "Label2"}));
  // One more than the adds made above: 3 domains, 4 entities, 2 relations and 2 labels.
  ExpectCountersAt(4, 5, 3, 3);
}

TEST_F(Collections, DefaultNamesAreNotComparedWithExistingNames) {
  Entity("");
  TEntity* second = Entity("");
  // Gives the second entity the very name the counter will produce next, since two adds have left
  // it at 3.
  surface.RenameEntity(1, "Entity3");
  ASSERT_EQ(second->EntityName(), "Entity3");
  EXPECT_EQ(Entity("")->EntityName(), "Entity3");
  EXPECT_EQ(Texts(surface.Entities), (Strings{"Entity1", "Entity3", "Entity3"}));
  // The clash raises no message either. A default name goes in unchecked, unlike a rename to a
  // name already in use.
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Collections, LabelsJoinBehindBoxesAndLinesInTheZoomedFont) {
  TFont font;
  font.Size = 10;
  surface.SetDiagramFont(font);
  // Set before anything is added, so the controls below have to pick up the zoomed font as they
  // join the surface.
  surface.Zoom = 1.25;
  TEntity* e = Entity("Customer");
  TTextLabel* l = Label("Note");
  // The control list runs from back to front, so its first element is the one drawn behind the
  // others.
  EXPECT_EQ(surface.Controls().front(), l);
  EXPECT_NE(surface.Controls().back(), l);
  EXPECT_EQ(l->Parent(), &surface);
  EXPECT_EQ(e->Parent(), &surface);
  EXPECT_EQ(l->Font().Size, 12);  // 12.5 rounds to the even neighbour
  // One entity at both ends is enough here, as only the relation's name label and strips are
  // checked.
  TRelation* r = Relate(e, e);
  EXPECT_EQ(r->NameLabel().Font().Size, 12);
  EXPECT_EQ(r->NameLabel().Parent(), &surface);
  for (const auto& s : r->Segments()) EXPECT_EQ(s->Parent(), &surface);
}

TEST_F(Collections, ClearEmptiesEverythingAndRestartsTheCounters) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  Key(a, "Id");
  Relate(a, b);
  Domain("");
  Label();
  surface.DiagramName = "Shop";
  surface.DiagramComment = "draft";
  surface.DisplayLocation = 0;
  surface.ZoomBy(5, 4);
  surface.SetDrawingTool(dtEntity);
  // Read back after ZoomBy, so the later check compares with the zoom actually in force and not
  // with a number assumed here.
  const double zoom = surface.Zoom;

  // Clear removes the contents but keeps what belongs to the diagram or the view: name, comment,
  // display location, zoom and drawing tool.
  surface.Clear();
  EXPECT_TRUE(surface.Domains.Empty());
  EXPECT_TRUE(surface.Entities.Empty());
  EXPECT_TRUE(surface.Relations.Empty());
  EXPECT_TRUE(surface.Labels.Empty());
  // Relations bring several controls each, so a count of zero also proves that their strips and
  // name labels have left.
  EXPECT_EQ(surface.ControlCount(), 0u);
  ExpectCountersAt(1, 1, 1, 1);
  EXPECT_EQ(surface.DiagramName, "Shop");
  EXPECT_EQ(surface.DiagramComment, "draft");
  EXPECT_EQ(surface.DisplayLocation, 0);
  EXPECT_EQ(surface.Zoom, zoom);
  EXPECT_EQ(surface.ActiveDrawingTool(), dtEntity);

  EXPECT_EQ(Entity("")->EntityName(), "Entity1");
  EXPECT_EQ(Domain("")->Name(), "Domain1");
  EXPECT_EQ(Label()->Name, "Label1");
}

TEST_F(Collections, RenamesRewriteTheEntryFromWhatTheObjectTook) {
  Entity("Customer");
  TEntity* order = Entity("Order");
  // The duplicate check ignores case, so CUSTOMER collides with Customer. The user gets a message,
  // the entity keeps its name, and the entry is rewritten from the object and still reads Order.
  surface.RenameEntity(1, "CUSTOMER");
  EXPECT_EQ(messages.Texts(), Strings{"Duplicate Entity Name \"CUSTOMER\"."});
  EXPECT_EQ(surface.Entities.Text(1), "Order");
  surface.RenameEntity(1, "ORDER");  // a change of case alone is dropped
  EXPECT_EQ(surface.Entities.Text(1), "Order");
  surface.RenameEntity(1, "Sales Order");
  EXPECT_EQ(surface.Entities.Text(1), "Sales Order");
  // The table name follows the rename, with the space turned into an underscore.
  EXPECT_EQ(order->TableName(), "Sales_Order");

  TDomain* d = Domain("Money");
  // The domain cuts the name to 255 characters. The entry must show the cut text, not the 300
  // characters passed in.
  surface.RenameDomain(0, std::string(300, 'm'));
  EXPECT_EQ(d->Name(), std::string(255, 'm'));
  EXPECT_EQ(surface.Domains.Text(0), d->Name());

  TRelation* r = Relate(surface.Entities.Object(0), order);
  surface.RenameRelation(0, "Places");
  EXPECT_EQ(r->RelationName(), "Places");
  EXPECT_EQ(r->NameLabel().Caption(), "Places");
  EXPECT_EQ(surface.Relations.Text(0), "Places");

  TTextLabel* l = Label();
  // For a label the rename touches the list entry alone. Caption and Name both stay Label1, so the
  // entry and the object differ from here on.
  surface.RenameLabel(0, "Remark");
  EXPECT_EQ(surface.Labels.Text(0), "Remark");
  EXPECT_EQ(l->Caption(), "Label1");
  EXPECT_EQ(l->Name, "Label1");
}

TEST_F(Collections, DeletingADomainLeavesTheAttributesThatNameIt) {
  Domain("Money");
  Domain("Date");
  TEntity* e = Entity("Order");
  // The attribute holds the domain's name as plain text in its column type, so deleting the domain
  // leaves nothing dangling.
  NonKey(e, "Amount")->SetColumnType("Money");
  surface.DeleteDomain(0);
  EXPECT_EQ(Texts(surface.Domains), Strings{"Date"});
  EXPECT_EQ(e->Attributes().Object(0)->ColumnType(), "Money");
}

// Customer -> Order, Region -> Customer, Order -> Invoice, Customer -> Invoice,
// Customer -> Customer.
TEST_F(Collections, DeletingAnEntityTakesEveryRelationItTakesPartIn) {
  TEntity* region = Entity("Region");
  TEntity* customer = Entity("Customer");
  TEntity* order = Entity("Order");
  TEntity* invoice = Entity("Invoice");
  Key(region, "RegionId");
  Key(customer, "CustNo");
  Key(order, "OrderNo");
  TRelation* toOrder = Relate(customer, order);
  TRelation* fromRegion = Relate(region, customer);
  TRelation* between = Relate(order, invoice);
  TRelation* toInvoice = Relate(customer, invoice);
  TRelation* self = Relate(customer, customer);  // parent and child: goes once
  // Moves RegionId into Customer's primary key. From there it travels on through Customer's own
  // relations, which is how Order and Invoice come to hold a copy.
  fromRegion->SetRelateToPrimaryKey(true);
  ASSERT_EQ(Names(order->Attributes()), (Strings{"CustNo", "RegionId"}));
  // Order passes on OrderNo alone, because its copies of CustNo and RegionId are ordinary
  // attributes and not part of its key. Invoice gets those two directly from Customer.
  ASSERT_EQ(Names(invoice->Attributes()), (Strings{"OrderNo", "CustNo", "RegionId"}));

  // The relations go from the last in the list to the first, each with its three strips
  // and its name label, each taking its copies; then the box.
  std::vector<const TGraphicControl*> expected;
  // The list order is toOrder, fromRegion, between, toInvoice, self. Walking it backwards and
  // skipping between, which doesn't touch Customer, gives this sequence.
  for (TRelation* r : {self, toInvoice, fromRegion, toOrder}) {
    for (auto s = r->Segments().rbegin(); s != r->Segments().rend(); ++s) expected.push_back(s->get());
    expected.push_back(&r->NameLabel());
  }
  expected.push_back(customer);
  // Recording starts once the expected list is complete, because the relations can't be asked for
  // their segments after the deletion.
  RecordRemovals();
  surface.DeleteEntity(1);
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(Texts(surface.Entities), (Strings{"Region", "Order", "Invoice"}));
  ASSERT_EQ(surface.Relations.Count(), 1u);
  EXPECT_EQ(surface.Relations.Object(0), between);
  // Both attributes of Order were copies that came through toOrder, so nothing is left.
  EXPECT_TRUE(order->Attributes().Empty());
  EXPECT_EQ(Names(invoice->Attributes()), Strings{"OrderNo"});
  // Region was the parent in its relation. It gave a key away and received none, so it loses
  // nothing.
  EXPECT_EQ(Names(region->PrimaryKey()), Strings{"RegionId"});
  // The survivors are still linked: Order's key reaches Invoice.
  Key(order, "Branch");
  EXPECT_EQ(Names(invoice->Attributes()), (Strings{"OrderNo", "Branch"}));
}

TEST_F(Collections, DeleteSelectedTakesSelectedEntitiesThenRelationsThenClickedLabels) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  TEntity* c = Entity("C");
  TEntity* d = Entity("D");
  Key(a, "Id");
  Key(c, "Code");
  TRelation* ab = Relate(a, b);
  TRelation* cd = Relate(c, d);
  TRelation* kept = Relate(c, d);
  Relate(b, c);  // goes with B
  TTextLabel* clicked = Label();
  TTextLabel* pressed = Label();
  TTextLabel* plain = Label();
  // A, B and the relation between them are all selected. The relation already goes with A, so the
  // later pass over selected relations must not meet it again.
  a->SetSelected(true);
  b->SetSelected(true);
  ab->SetSelected(true);
  cd->SetSelected(true);
  clicked->Tag = 2;  // clicked, though nothing draws it selected
  // A tag of 1 is not enough: this label stays, while the one with tag 2 goes.
  pressed->Tag = 1;
  surface.SetDrawingTool(dtRelationOneToMany);
  int toolChanges = 0;
  // Hooked up after the tool was chosen, so the count covers only the return to the pointer that
  // DeleteSelected causes.
  surface.OnDrawingToolChange = [&](TDrawingSurface&) { ++toolChanges; };

  surface.DeleteSelected();
  EXPECT_EQ(Texts(surface.Entities), (Strings{"C", "D"}));
  ASSERT_EQ(surface.Relations.Count(), 1u);
  EXPECT_EQ(surface.Relations.Object(0), kept);
  EXPECT_EQ(Texts(surface.Labels), (Strings{pressed->Name, plain->Name}));
  ASSERT_EQ(d->Attributes().Count(), 1u);
  // The relations cd and kept both carried C's key to D. What remains must be the copy that
  // belongs to kept, so the object is compared and not just its name.
  EXPECT_EQ(d->Attributes().Object(0), kept->ForeignKeys().Object(0));
  EXPECT_TRUE(c->Attributes().Empty());
  EXPECT_EQ(surface.ActiveDrawingTool(), dtPointer);
  EXPECT_EQ(surface.PickState, psIdle);
  EXPECT_EQ(toolChanges, 1);
}

TEST_F(Collections, DeleteSelectedTakesASelectedRelationWhoseEntitiesStay) {
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  Key(a, "Id");
  Relate(a, b)->SetSelected(true);
  // A second, unselected relation joins the same pair. B must keep Id for its sake when the
  // selected one goes.
  Relate(a, b);
  surface.DeleteSelected();
  EXPECT_EQ(surface.Relations.Count(), 1u);
  EXPECT_EQ(Names(b->Attributes()), Strings{"Id"});
  EXPECT_EQ(surface.Entities.Count(), 2u);
}

TEST_F(Collections, ADeletedEntityIsNoLongerThePickedParent) {
  TEntity* a = Entity("A");
  surface.SetDrawingTool(dtRelationOneToMany);
  // The first click with a relation tool picks the parent. The surface then holds a plain pointer
  // to A, which would dangle if deletion didn't reset it.
  surface.ControlClick(*a);
  ASSERT_EQ(surface.PickedParent, a);
  surface.DeleteEntity(0);
  EXPECT_EQ(surface.PickedParent, nullptr);
}

TEST_F(Collections, PositionsOutsideTheCollectionsFailLoudly) {
  Domain("");
  Entity("A");
  Label();
  // The surface holds one domain, one entity, one label and no relation, so each index here is
  // negative or past the end. For relations even 0 is outside.
  const std::vector<std::function<void()>> calls = {
      [&] { surface.RenameDomain(1, "x"); },   [&] { surface.RenameEntity(-1, "x"); },
      [&] { surface.RenameRelation(0, "x"); }, [&] { surface.RenameLabel(1, "x"); },
      [&] { surface.DeleteDomain(-1); },       [&] { surface.DeleteEntity(1); },
      [&] { surface.DeleteRelation(0); },      [&] { surface.DeleteLabel(2); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
#ifdef NDEBUG
    // With NDEBUG defined, a bad position surfaces as an exception the caller can catch.
    EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
#else
    // Without NDEBUG the call ends the process. EXPECT_DEATH runs it in a child process, so the
    // loop goes on with the surface here unharmed.
    EXPECT_DEATH(calls[i](), "outside a list") << "call " << i;
#endif
  }
  // A rejected call must fail before it changes anything, so the three lists still hold their
  // single entries.
  EXPECT_EQ(Texts(surface.Domains), Strings{"Domain1"});
  EXPECT_EQ(Texts(surface.Entities), Strings{"A"});
  EXPECT_EQ(Texts(surface.Labels), Strings{"Label1"});
}

// Destruction frees the labels, then the relations, then the entities, each list from its
// last entry; every control leaves the surface exactly once and nothing is touched after
// it was freed (run under ASan or valgrind to see the second half).
TEST(SurfaceDestruction, FreesLabelsThenRelationsThenEntitiesLastFirst) {
  // These locals stand outside the inner block so that they outlive the surface. Its destructor
  // still reports removed controls into the vector declared here.
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  std::vector<const TGraphicControl*> removed;
  std::vector<const TGraphicControl*> expected;
  {
    TDrawingSurface surface;
    surface.SetMeasureCanvas(&canvas);
    auto add = [&](const std::string& name) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetEntityName(name);
      TEntity* p = surface.AddEntity(std::move(e));
      p->InsertKeyAttribute(0, name + "Id");
      return p;
    };
    auto relate = [&](TEntity* parent, TEntity* child, bool primary) {
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = parent;
      r->Child = child;
      TRelation* p = surface.AddRelation(std::move(r));
      p->SetRelateToPrimaryKey(primary);
      return p;
    };
    TEntity* a = add("A");
    TEntity* b = add("B");
    TEntity* c = add("C");
    // With primary set, AId enters B's key and reaches C through bc, so destruction meets copies
    // that depend on other copies.
    TRelation* ab = relate(a, b, true);
    TRelation* bc = relate(b, c, true);
    TRelation* cc = relate(c, c, false);
    auto domain = std::make_unique<TDomain>();
    // A domain is not a control, so it adds nothing to the expected sequence.
    surface.AddDomain(std::move(domain));
    TTextLabel* l1 = surface.AddLabel(std::make_unique<TTextLabel>());
    TTextLabel* l2 = surface.AddLabel(std::make_unique<TTextLabel>());
    expected = {l2, l1};
    for (TRelation* r : {cc, bc, ab}) {
      for (auto s = r->Segments().rbegin(); s != r->Segments().rend(); ++s) expected.push_back(s->get());
      expected.push_back(&r->NameLabel());
    }
    for (TEntity* e : {c, b, a}) expected.push_back(e);
    // Makes sure the expected list misses no control: 2 labels, 3 relations with 3 strips and a
    // name label each, and 3 boxes give 17.
    ASSERT_EQ(surface.ControlCount(), expected.size());
    // Stores the address only. The control is on its way out, so nothing may be read through it
    // later.
    surface.OnControlRemoved = [&](TGraphicControl& control) { removed.push_back(&control); };
  }
  EXPECT_EQ(removed, expected);
}

}  // namespace
}  // namespace tavix
