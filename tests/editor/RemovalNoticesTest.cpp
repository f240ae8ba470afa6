// The editor lets go of a current object as the surface deletes it: typing afterwards
// reaches nothing, not even an object that the allocator later puts at the same address.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/LimitedMemo.h"

namespace tavix::test {
namespace {

// Puts each kind of object through the same steps by way of untyped callbacks, so the test body
// needs no knowledge of the types.
class RemovalNoticesTest : public EditorFixture {
 protected:
  // One kind of object, its page, and what typing on the page would change in it.
  struct Kind {
    const char* name;
    int page;
    // Adds an object to the surface and returns its bare address, which can still be compared
    // after the object is gone.
    std::function<const void*()> make;
    std::function<void(const void*)> show;
    // Finds the position from the pointer, so the object must still be on the surface.
    std::function<void(const void*)> remove;
    // Takes no object: the keystrokes go to whatever the editor regards as current, which is the
    // point under test.
    std::function<void()> type;
    // Joins what the typing could alter into one string, so that a single comparison detects a
    // stray write.
    std::function<std::string(const void*)> state;
  };

  TDomain* Domain(const std::string& name) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    return surface.AddDomain(std::move(d));
  }
  TTextLabel* Label(const std::string& caption) {
    auto l = std::make_unique<TTextLabel>();
    l->SetCaption(caption);
    return surface.AddLabel(std::move(l));
  }

  std::vector<Kind> Kinds() {
    // Made once, when the table is built, and kept throughout: every relation of the test runs
    // between these two.
    TEntity* a = Entity("A");
    TEntity* b = Entity("B");
    return {
        {"entity", TObjectEditor::pgEntities,
         [this] {
           // Many entities may be made in one run, so the surface's counter goes into the name
           // instead of a fixed text.
           TEntity* e = Entity("New" + std::to_string(surface.EntityCounter));
           Key(e, "Code");
           return e;
         },
         [this](const void* o) { editor.ShowEntity(const_cast<TEntity*>(static_cast<const TEntity*>(o))); },
         [this](const void* o) {
           surface.DeleteEntity(surface.Entities.IndexOfObject(static_cast<const TEntity*>(o)));
         },
         [this] {
           // The key Code is already in this memo, so the caret goes behind it before more is
           // typed.
           CaretToEnd(editor.Memo1);
           QTest::keyClicks(editor.Memo1, "Idx");
           QTest::keyClicks(editor.Memo2, "Amount");
           QTest::keyClicks(editor.TableName, "T");
           QTest::keyClicks(editor.EntityDesc, "Why");
           RetypeName(editor.ComboBox1, "Renamed");
         },
         [](const void* o) {
           const auto* e = static_cast<const TEntity*>(o);
           std::string s =
               e->EntityName() + "/" + e->TableName() + "/" + std::to_string(e->Description.size());
           for (const auto& entry : e->PrimaryKey()) s += "/" + entry.Text;
           for (const auto& entry : e->Attributes()) s += "/" + entry.Text;
           return s;
         }},
        {"relation", TObjectEditor::pgRelations, [this, a, b] { return Relate(a, b); },
         [this](const void* o) {
           editor.ShowRelation(const_cast<TRelation*>(static_cast<const TRelation*>(o)));
         },
         [this](const void* o) {
           surface.DeleteRelation(surface.RelationPosition(*static_cast<const TRelation*>(o)));
         },
         [this] {
           QTest::keyClicks(editor.RelationDesc, "Why");
           RetypeName(editor.ComboBox4, "Renamed");
         },
         [](const void* o) {
           const auto* r = static_cast<const TRelation*>(o);
           // The number of lines is enough here: typing into an empty description takes it from 0
           // to 1.
           return r->RelationName() + "/" + std::to_string(r->Description.size());
         }},
        {"domain", TObjectEditor::pgDomains, [this] { return Domain("Money"); },
         [this](const void* o) { editor.ShowDomain(const_cast<TDomain*>(static_cast<const TDomain*>(o))); },
         [this](const void* o) {
           surface.DeleteDomain(surface.Domains.IndexOfObject(static_cast<const TDomain*>(o)));
         },
         [this] {
           QTest::keyClicks(editor.DataType, "Int");
           QTest::keyClicks(editor.DomainRule, "> 0");
           QTest::keyClicks(editor.DomainDesc, "Why");
           RetypeName(editor.ComboBox2, "Renamed");
         },
         [](const void* o) {
           const auto* d = static_cast<const TDomain*>(o);
           // A domain called Money of type Char(10), with neither rule nor description, reads
           // "Money/Char(10)//0".
           return d->Name() + "/" + d->DataType() + "/" + d->ValidationRule() + "/" +
                  std::to_string(d->Description.size());
         }},
        {"text label", TObjectEditor::pgText, [this] { return Label("Note"); },
         [this](const void* o) {
           editor.ShowLabel(const_cast<TTextLabel*>(static_cast<const TTextLabel*>(o)));
         },
         [this](const void* o) {
           surface.DeleteLabel(surface.Labels.IndexOfObject(static_cast<const TTextLabel*>(o)));
         },
         [this] {
           QTest::keyClicks(editor.TextDesc, "typed");
           RetypeName(editor.ComboBox5, "Renamed");
         },
         [this](const void* o) {
           const auto* l = static_cast<const TTextLabel*>(o);
           // The label's name is kept in the surface's list and not in the label, so it is looked
           // up there.
           return l->Caption() + "/" + surface.Labels.Text(surface.Labels.IndexOfObject(l));
         }},
    };
  }
};

TEST_F(RemovalNoticesTest, TypingAfterTheShownObjectWasDeletedReachesNoObjectMadeAtItsAddress) {
  for (const Kind& kind : Kinds()) {
    // From the removal on, this is only an address to compare with and must not be read through.
    const void* shown = kind.make();
    kind.show(shown);
    editor.ShowPage(kind.page);
    // Without this check the later one could pass just because the page had never loaded.
    ASSERT_TRUE(editor.PageLoaded) << kind.name;
    kind.remove(shown);
    // No refresh comes in between, so the deletion itself must have told the editor.
    EXPECT_FALSE(editor.PageLoaded) << kind.name;
    // New objects of the kind until one comes at the freed address (the allocator mostly
    // hands it back at once; a build that never reuses memory checks the new ones all the same).
    std::vector<const void*> made;
    std::vector<std::string> before;
    // The empty check lets the loop run at least once, so back() is valid afterwards. It stops at
    // the first object that gets the old address, or after 200.
    for (int i = 0; i < 200 && (made.empty() || made.back() != shown); ++i) {
      made.push_back(kind.make());
      before.push_back(kind.state(made.back()));
    }
    // Only a note, since whether an address is reused is up to the allocator and not to the
    // editor.
    if (made.back() != shown) std::cout << "[ note ] no " << kind.name << " came at the freed address\n";
    kind.type();
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(kind.state(made[i]), before[i]) << kind.name;
    // A refused rename would report a message, so silence shows that nothing was even attempted.
    EXPECT_TRUE(messages.shown.empty()) << kind.name;
  }
  EXPECT_EQ(editor.CurrentEntity, nullptr);
  EXPECT_EQ(editor.CurrentRelation, nullptr);
  EXPECT_EQ(editor.CurrentDomain, nullptr);
  EXPECT_EQ(editor.CurrentLabel, nullptr);
}

TEST_F(RemovalNoticesTest, DeletingAnObjectThatIsNotShownLeavesThePageAsItIs) {
  TEntity* shown = Entity("Order");
  TEntity* other = Entity("Customer");
  Key(shown, "OrderId");
  Open(shown);
  surface.DeleteEntity(surface.Entities.IndexOfObject(other));
  EXPECT_EQ(editor.CurrentEntity, shown);
  EXPECT_TRUE(editor.PageLoaded);
  // The deletion of Customer must leave Order not only displayed but editable, so the typing has
  // to arrive.
  CaretToEnd(editor.Memo2);
  QTest::keyClicks(editor.Memo2, "Amount");
  EXPECT_EQ(Names(shown->Attributes()), (std::vector<std::string>{"Amount"}));
}

TEST_F(RemovalNoticesTest, AnotherSurfaceLetsGoOfEveryCurrentObject) {
  TEntity* e = Entity("Order");
  Open(e);
  // Destroyed when this body ends, while the fixture's editor lives on; the editor must be back on
  // the first surface by then.
  TDrawingSurface other;
  editor.SetSurface(&other);
  EXPECT_EQ(editor.CurrentEntity, nullptr);
  // The first surface's deletions are no longer heard, and nothing refers to them.
  surface.DeleteEntity(0);
  editor.SetSurface(&surface);
  // Returning to the first surface must not revive the old entity, whose pointer no longer refers
  // to anything.
  editor.RefreshPage();
  EXPECT_FALSE(editor.PageLoaded);
}

}  // namespace
}  // namespace tavix::test
