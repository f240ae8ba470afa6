// The rule all five name boxes share: typing renames nothing; when the edit ends (Enter,
// or the field losing the focus) a new name renames the object the page shows and an
// existing name goes to its object; Escape restores; a pick from the list goes to the pick.
#include <QAbstractItemView>
#include <QApplication>
#include <QTabBar>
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

// With Category shown, typing Customer to go there renames nothing at any keystroke
// ("Custome" is no rename), and Enter goes to Customer.
TEST_F(NameBoxRuleTest, TypingRenamesNothingAndEnterOnAnExistingNameGoesToIt) {
  for (const Kind& kind : Kinds()) {
    surface.Clear();
    const void* customer = kind.make("Customer");
    const void* category = kind.make("Category");
    kind.show(category);
    editor.ShowPage(kind.page);
    kind.box->lineEdit()->selectAll();
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Delete);
    const std::string typed = "Customer";
    for (char c : typed) {
      QTest::keyClick(kind.box->lineEdit(), c);
      EXPECT_EQ(kind.nameOf(category), "Category") << kind.name;
      EXPECT_EQ(kind.current(), category) << kind.name;
    }
    EXPECT_EQ(kind.box->currentText().toStdString(), typed) << kind.name;
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), customer) << kind.name;
    EXPECT_EQ(kind.box->currentText(), "Customer") << kind.name;
    EXPECT_EQ(kind.nameOf(category), "Category") << kind.name;
    EXPECT_EQ(kind.nameOf(customer), "Customer") << kind.name;
    EXPECT_TRUE(messages.shown.empty()) << kind.name;
    // In another letter case it is the same name: it goes there too.
    kind.show(category);
    RetypeName(kind.box, "CUSTOMER");
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), customer) << kind.name;
    EXPECT_EQ(kind.nameOf(customer), "Customer") << kind.name;
  }
}

// A new name takes effect when the edit ends: on Enter, or when the field loses the
// focus; Escape shows the object's name again and renames nothing.
TEST_F(NameBoxRuleTest, ANewNameIsTakenOnEnterOrLeavingAndEscapeRestores) {
  QApplication::setActiveWindow(&editor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
  for (const Kind& kind : Kinds()) {
    surface.Clear();
    const void* order = kind.make("Order");
    const void* category = kind.make("Category");
    kind.show(category);
    editor.ShowPage(kind.page);
    kind.box->setFocus();
    RetypeName(kind.box, "Order Line");
    EXPECT_EQ(kind.nameOf(category), "Category") << kind.name;
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(kind.nameOf(category), "Order Line") << kind.name;
    EXPECT_EQ(kind.nameOf(order), "Order") << kind.name;
    EXPECT_EQ(kind.current(), category) << kind.name;
    EXPECT_EQ(kind.box->currentText(), "Order Line") << kind.name;

    RetypeName(kind.box, "Item");
    editor.TabSet->setFocus();
    EXPECT_EQ(kind.nameOf(category), "Item") << kind.name << ": leaving the field ends the edit";

    kind.box->setFocus();
    RetypeName(kind.box, "Junk");
    QTest::keyClick(kind.box->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(kind.box->currentText(), "Item") << kind.name;
    editor.TabSet->setFocus();
    EXPECT_EQ(kind.nameOf(category), "Item") << kind.name;
    EXPECT_EQ(kind.current(), category) << kind.name;
    EXPECT_TRUE(messages.shown.empty()) << kind.name;
  }
}

// A pick from the list, by keyboard, goes to the object picked and renames nothing.
TEST_F(NameBoxRuleTest, APickFromTheListGoesToThePickedObject) {
  for (const Kind& kind : Kinds()) {
    surface.Clear();
    const void* order = kind.make("Order");
    const void* other = kind.make("Other");
    kind.show(order);
    editor.ShowPage(kind.page);
    RetypeName(kind.box, "Typed");
    const int index = kind.box->findText("Other");
    ASSERT_GE(index, 0) << kind.name;
    kind.box->setFocus();
    kind.box->showPopup();
    kind.box->view()->setCurrentIndex(kind.box->model()->index(index, 0));
    QTest::keyClick(kind.box->view()->viewport(), Qt::Key_Return);
    EXPECT_EQ(kind.current(), other) << kind.name;
    EXPECT_EQ(kind.nameOf(order), "Order") << kind.name;
    EXPECT_EQ(kind.nameOf(other), "Other") << kind.name;
  }
}

}  // namespace
}  // namespace tavix::test
