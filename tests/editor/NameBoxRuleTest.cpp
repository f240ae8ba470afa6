// The rule all five name boxes share: typing renames only the object the page showed when
// the typing began; a pick from the list or Enter on an existing name switches.
#include <QAbstractItemView>
#include <functional>
#include <string>

#include "EditorFixture.h"

namespace tavix::test {
namespace {

// Runs the same scenario over five kinds of object by hiding their differences behind a table of
// functions. A test makes objects, shows one, types into the box, and reads names back without
// knowing the type.
class NameBoxRuleTest : public EditorFixture {
 protected:
  // Objects travel as untyped pointers, so a pointer may be given only to the functions of the
  // Kind that made it; they cast it back to that type.
  struct Kind {
    const char* name;
    int page;
    QComboBox* box;
    // Makes an object; the first one made is then named `name`.
    std::function<const void*(const std::string& name)> make;
    std::function<void(const void*)> show;
    std::function<std::string(const void*)> nameOf;
    std::function<const void*()> current;
  };

  // The objects are created non-const, so taking the const away again is well defined.
  static TEntity* AsEntity(const void* o) { return const_cast<TEntity*>(static_cast<const TEntity*>(o)); }

  // The functions capture the fixture and the boxes belong to its editor, so the list must not
  // outlive the test.
  std::vector<Kind> Kinds() {
    return {
        {"entity", TObjectEditor::pgEntities, editor.ComboBox1,
         [this](const std::string& name) { return Entity(name); },
         [this](const void* o) { editor.ShowEntity(AsEntity(o)); },
         [](const void* o) { return static_cast<const TEntity*>(o)->EntityName(); },
         [this] { return editor.CurrentEntity; }},
        {"table", TObjectEditor::pgTables, editor.ComboBox3,
         [this](const std::string& name) {
           // The entity gets a different name from its table, "EOrder" for "Order", so a check of
           // the table name cannot pass by reading the entity name.
           TEntity* e = Entity("E" + name);
           e->SetTableName(name);
           return e;
         },
         [this](const void* o) { editor.ShowEntity(AsEntity(o)); },
         [](const void* o) { return static_cast<const TEntity*>(o)->TableName(); },
         [this] { return editor.CurrentEntity; }},
        {"relation", TObjectEditor::pgRelations, editor.ComboBox4,
         [this](const std::string& name) {
           // A relation needs two ends, so two entities are made for it, "POrder" and "COrder" for
           // "Order". It is renamed by its position in the surface.
           TRelation* r = Relate(Entity("P" + name), Entity("C" + name));
           surface.RenameRelation(surface.RelationPosition(*r), name);
           return r;
         },
         [this](const void* o) {
           editor.ShowRelation(const_cast<TRelation*>(static_cast<const TRelation*>(o)));
         },
         [](const void* o) { return static_cast<const TRelation*>(o)->RelationName(); },
         [this] { return editor.CurrentRelation; }},
        {"domain", TObjectEditor::pgDomains, editor.ComboBox2,
         [this](const std::string& name) {
           // The surface takes ownership of the domain, and the pointer it returns serves as the
           // object's identity from then on.
           auto d = std::make_unique<TDomain>();
           d->SetName(name);
           return surface.AddDomain(std::move(d));
         },
         [this](const void* o) { editor.ShowDomain(const_cast<TDomain*>(static_cast<const TDomain*>(o))); },
         [](const void* o) { return static_cast<const TDomain*>(o)->Name(); },
         [this] { return editor.CurrentDomain; }},
        {"text label", TObjectEditor::pgText, editor.ComboBox5,
         [this](const std::string& name) {
           TTextLabel* l = surface.AddLabel(std::make_unique<TTextLabel>());
           surface.RenameLabel(surface.Labels.IndexOfObject(l), name);
           return l;
         },
         [this](const void* o) {
           editor.ShowLabel(const_cast<TTextLabel*>(static_cast<const TTextLabel*>(o)));
         },
         [this](const void* o) {
           // A label's name is read from the surface's list, so the label has to be on the surface
           // when this is called.
           return surface.Labels.Text(surface.Labels.IndexOfObject(static_cast<const TTextLabel*>(o)));
         },
         [this] { return editor.CurrentLabel; }},
    };
  }
};

TEST_F(NameBoxRuleTest, TypingANameThatBeginsWithAnotherObjectsNameRenamesOnlyTheShownObject) {
  for (const Kind& kind : Kinds()) {
    // Kinds share the names used here, so leftovers of the round before would collide with the new
    // objects.
    surface.Clear();
    const void* order = kind.make("Order");
    const void* fresh = kind.make("Fresh");
    kind.show(fresh);
    editor.ShowPage(kind.page);
    // The fifth key makes the text "Order", which is taken, so the shown object stays at "Orde"
    // for that moment. Further keys make the text free again, and renaming resumes on the same
    // object.
    RetypeName(kind.box, "Order Line");
    EXPECT_EQ(kind.nameOf(order), "Order") << kind.name;
    EXPECT_EQ(kind.nameOf(fresh), "Order Line") << kind.name;
    EXPECT_EQ(kind.current(), fresh) << kind.name;
    EXPECT_EQ(kind.box->currentText(), "Order Line") << kind.name;
    EXPECT_TRUE(messages.shown.empty()) << kind.name;
  }
}

TEST_F(NameBoxRuleTest, EnterOnAnExistingNameSwitchesAndAPickFromTheListToo) {
  for (const Kind& kind : Kinds()) {
    surface.Clear();
    const void* order = kind.make("Order");
    const void* other = kind.make("Other");
    kind.show(other);
    editor.ShowPage(kind.page);
    // The names O to ORDE are free and are taken one after another. The last key makes a match
    // that ignores case, so the name stops at "ORDE".
    RetypeName(kind.box, "ORDER");
    // Typed out in full, the other object's name switched nothing and renamed nothing.
    EXPECT_EQ(kind.current(), other) << kind.name;
    EXPECT_EQ(kind.nameOf(order), "Order") << kind.name;
    EXPECT_EQ(kind.nameOf(other), "ORDE") << kind.name;
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), order) << kind.name;
    EXPECT_EQ(kind.box->currentText(), "Order") << kind.name;
    EXPECT_EQ(kind.nameOf(other), "ORDE") << kind.name;
    // Enter on a name that nothing has changes nothing.
    RetypeName(kind.box, "Order2");
    // Typing has already renamed the object to "Order2", so Enter finds nothing to switch to and
    // the current object stays.
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), order) << kind.name;
    EXPECT_EQ(kind.nameOf(order), "Order2") << kind.name;
    // A pick from the list, by keyboard: the list opens, moves to the item, takes it.
    const int index = kind.box->findText("ORDE");
    // The search is by exact text, so finding "ORDE" also shows that the list has kept up with the
    // renames. Without the item the pick below would have no target.
    ASSERT_GE(index, 0) << kind.name;
    kind.box->setFocus();
    kind.box->showPopup();
    // Highlighting the item in the open list changes nothing yet; Return sent to the list's
    // viewport is what takes it.
    kind.box->view()->setCurrentIndex(kind.box->model()->index(index, 0));
    QTest::keyClick(kind.box->view()->viewport(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), other) << kind.name;
    EXPECT_EQ(kind.nameOf(order), "Order2") << kind.name;
    EXPECT_EQ(kind.nameOf(other), "ORDE") << kind.name;
  }
}

}  // namespace
}  // namespace tavix::test
