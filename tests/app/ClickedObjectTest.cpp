// The entity and relation a pop-up menu was opened on are let go as they are deleted, so
// the menu's edit commands never reach an object made later at the same address.
#include <QMenu>

#include "AppFixture.h"
#include "editor/ObjEdit.h"

namespace tavix::test {
namespace {

class ClickedObjectTest : public AppFixture {
 protected:
  void RightClick(QPoint at) {
    Press(at, Qt::RightButton);
    Release(at, Qt::RightButton);
    for (QMenu* menu : {form->DrawingSurfacePopupMenu, form->EntityPopupMenu, form->RelationPopupMenu})
      menu->hide();
  }
  TEntity* NewEntity() { return Surface().AddEntity(std::make_unique<TEntity>(&Surface())); }
  TRelation* NewRelation(TEntity* parent, TEntity* child) {
    auto r = std::make_unique<TRelation>(&Surface());
    r->Parent = parent;
    r->Child = child;
    return Surface().AddRelation(std::move(r));
  }
  // Makes objects until one comes at `old` (bounded); returns them all.
  template <class Make>
  static auto UntilAt(const void* old, Make make) {
    std::vector<decltype(make())> made;
    for (int i = 0; i < 200 && (made.empty() || made.back() != old); ++i) made.push_back(make());
    return made;
  }
  TObjectEditor& Editor() { return ObjectEditorOf(*form); }
};

TEST_F(ClickedObjectTest, DeletedClickedObjectsAreLetGoAndTheEditCommandsOpenNothingNew) {
  TEntity* parent = PlaceEntity({100, 100});
  TEntity* child = PlaceEntity({100, 400});
  TRelation* relation = DrawRelation(parent, child);
  Editor().hide();
  Editor().SetSurface(nullptr);  // the editor starts again from nothing shown

  RightClick(Centre(relation->MiddleSegment()));
  ASSERT_EQ(form->ClickedRelation, relation);
  Surface().DeleteRelation(Surface().RelationPosition(*relation));
  EXPECT_EQ(form->ClickedRelation, nullptr);
  const auto relations = UntilAt(relation, [&] { return NewRelation(parent, child); });
  form->Item("EditRelation1")->trigger();
  EXPECT_FALSE(Editor().isVisible());
  EXPECT_EQ(Editor().CurrentRelation, nullptr);

  RightClick(Centre(*child));
  ASSERT_EQ(form->ClickedEntity, child);
  Surface().DeleteEntity(Surface().Entities.IndexOfObject(child));
  EXPECT_EQ(form->ClickedEntity, nullptr);
  const auto entities = UntilAt(child, [&] { return NewEntity(); });
  for (const char* item : {"EditEntity1", "EditTable1"}) {
    form->Item(item)->trigger();
    EXPECT_FALSE(Editor().isVisible()) << item;
    EXPECT_EQ(Editor().CurrentEntity, nullptr) << item;
  }
  messages.answers = {TMessageAnswer::No};
}

TEST_F(ClickedObjectTest, AnObjectThatIsNotDeletedStaysClicked) {
  TEntity* kept = PlaceEntity({100, 100});
  TEntity* gone = PlaceEntity({400, 100});
  RightClick(Centre(*kept));
  Surface().DeleteEntity(Surface().Entities.IndexOfObject(gone));
  EXPECT_EQ(form->ClickedEntity, kept);
  messages.answers = {TMessageAnswer::No};
}

}  // namespace
}  // namespace tavix::test
