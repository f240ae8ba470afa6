#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "surface/SurfaceFixture.h"
#include "model/ChangeNotices.h"

namespace tavix::test {
namespace {

// ---- the multicast itself

TEST(ChangeNoticesTest, EverySubscriberHearsInOrderUntilItsHandleGoes) {
  TChangeNotices notices;
  std::vector<std::string> heard;
  auto first = notices.Subscribe([&](const TChangeNotice&) { heard.push_back("first"); });
  {
    auto second = notices.Subscribe([&](const TChangeNotice&) { heard.push_back("second"); });
    EXPECT_EQ(notices.SubscriberCount(), 2u);
    notices.Notify({.Kind = TChangeKind::Added});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  }
  heard.clear();
  notices.Notify({.Kind = TChangeKind::Added});
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
  EXPECT_EQ(notices.SubscriberCount(), 1u);
  first.Reset();
  EXPECT_FALSE(first.Active());
  notices.Notify({.Kind = TChangeKind::Added});
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

TEST(ChangeNoticesTest, AMovedHandleKeepsTheSubscriptionAndOneMovedOverEndsTheOld) {
  TChangeNotices notices;
  int a = 0;
  int b = 0;
  auto handle = notices.Subscribe([&](const TChangeNotice&) { ++a; });
  TChangeNotices::TSubscription moved = std::move(handle);
  notices.Notify({.Kind = TChangeKind::Changed});
  EXPECT_EQ(a, 1);
  EXPECT_TRUE(moved.Active());
  moved = notices.Subscribe([&](const TChangeNotice&) { ++b; });
  notices.Notify({.Kind = TChangeKind::Changed});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(notices.SubscriberCount(), 1u);
}

TEST(ChangeNoticesTest, AHandleThatOutlivesTheNoticesEndsHarmlessly) {
  auto notices = std::make_unique<TChangeNotices>();
  auto handle = notices->Subscribe([](const TChangeNotice&) {});
  notices.reset();
  EXPECT_FALSE(handle.Active());
  handle.Reset();
}

TEST(ChangeNoticesTest, SubscribingAndLeavingWhileANoticeIsDelivered) {
  TChangeNotices notices;
  std::vector<std::string> heard;
  TChangeNotices::TSubscription late;
  TChangeNotices::TSubscription leaver;
  auto first = notices.Subscribe([&](const TChangeNotice&) {
    heard.push_back("first");
    leaver.Reset();  // one not yet told leaves: it is not told
    if (!late.Active()) late = notices.Subscribe([&](const TChangeNotice&) { heard.push_back("late"); });
  });
  leaver = notices.Subscribe([&](const TChangeNotice&) { heard.push_back("leaver"); });
  auto self = std::make_unique<TChangeNotices::TSubscription>();
  *self = notices.Subscribe([&](const TChangeNotice&) {
    heard.push_back("self");
    self.reset();  // ends its own subscription from inside its handler
  });
  notices.Notify({.Kind = TChangeKind::Removing});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "self"}));
  heard.clear();
  notices.Notify({.Kind = TChangeKind::Removing});
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));
  EXPECT_EQ(notices.SubscriberCount(), 2u);
}

// ---- batches

std::string KindOf(const TChangeNotice& n) {
  const bool object = n.Domain || n.Entity || n.Relation || n.Label;
  switch (n.Kind) {
    case TChangeKind::Added:
      return "added";
    case TChangeKind::Changed:
      return object ? "changed" : "diagram changed";
    case TChangeKind::Removing:
      return "removing";
  }
  return "";
}

// Held notices come out as one Changed notice of the diagram when the outermost batch
// ends; Removing notices go out at once, to both kinds of subscriber; a subscriber that
// hears each notice hears them all as they come, and the closing notice too.
TEST(ChangeNoticesTest, BatchesHoldAddedAndChangedUntilTheOutermostEnds) {
  TChangeNotices notices;
  TEntity unlisted(nullptr);
  TEntity* entity = &unlisted;
  std::vector<std::string> batched;
  std::vector<std::string> each;
  auto b = notices.Subscribe([&](const TChangeNotice& n) { batched.push_back(KindOf(n)); });
  auto e = notices.Subscribe([&](const TChangeNotice& n) { each.push_back(KindOf(n)); },
                             TChangeNotices::THearing::Each);
  {
    const TChangeNotices::TBatch outer(notices);
    notices.Notify({.Kind = TChangeKind::Added, .Entity = entity});
    {
      const TChangeNotices::TBatch inner(notices);
      notices.Notify(ChangeOf(entity));
      notices.Notify({.Kind = TChangeKind::Removing, .Entity = entity});
    }
    EXPECT_TRUE(notices.Batching());
    EXPECT_EQ(batched, std::vector<std::string>{"removing"});
    notices.Notify(ChangeOfDiagram());
  }
  EXPECT_FALSE(notices.Batching());
  EXPECT_EQ(batched, (std::vector<std::string>{"removing", "diagram changed"}));
  EXPECT_EQ(each, (std::vector<std::string>{"added", "changed", "removing", "diagram changed", "diagram changed"}));
  // A batch that held nothing (only removals, or nothing at all) sends nothing at its end.
  batched.clear();
  {
    const TChangeNotices::TBatch quiet(notices);
    notices.Notify({.Kind = TChangeKind::Removing, .Entity = entity});
  }
  EXPECT_EQ(batched, std::vector<std::string>{"removing"});
  // And the next batch starts with nothing held.
  batched.clear();
  { const TChangeNotices::TBatch empty(notices); }
  EXPECT_TRUE(batched.empty());
}

// What a subscriber throws at the batch's end reaches whoever closed it, unless the batch
// closes because something else is being thrown.
TEST(ChangeNoticesTest, ABatchEndingUnderAnExceptionLetsThatOneThrough) {
  TChangeNotices notices;
  auto thrower = notices.Subscribe([](const TChangeNotice& n) {
    if (n.Kind == TChangeKind::Changed) throw std::runtime_error("from the subscriber");
  });
  const auto close = [&](bool failing) {
    const TChangeNotices::TBatch batch(notices);
    notices.Notify(ChangeOfDiagram());
    if (failing) throw std::logic_error("from the step");
  };
  EXPECT_THROW(close(false), std::runtime_error);
  EXPECT_THROW(close(true), std::logic_error);
  EXPECT_FALSE(notices.Batching());
}

// ---- what the surface tells

class SurfaceNoticesTest : public SurfaceFixture {
 protected:
  SurfaceNoticesTest() {
    watch_ = surface.Notices.Subscribe([this](const TChangeNotice& n) {
      heard.push_back(Describe(n));
      // A removed object is still whole and listed when the notice comes.
      if (n.Kind == TChangeKind::Removing) {
        EXPECT_TRUE(!n.Entity || surface.Entities.Contains(n.Entity));
        EXPECT_TRUE(!n.Relation || surface.Relations.Contains(n.Relation));
        EXPECT_TRUE(!n.Domain || surface.Domains.Contains(n.Domain));
        EXPECT_TRUE(!n.Label || surface.Labels.Contains(n.Label));
      }
    });
  }

  static std::string Describe(const TChangeNotice& n) {
    const char* kind = n.Kind == TChangeKind::Added     ? "added "
                       : n.Kind == TChangeKind::Changed ? "changed "
                                                        : "removing ";
    if (n.Entity) return kind + n.Entity->EntityName();
    if (n.Relation) return kind + n.Relation->RelationName();
    if (n.Domain) return kind + n.Domain->Name();
    if (n.Label) return kind + n.Label->Caption();
    return std::string(kind) + "nothing";
  }
  std::vector<std::string> Heard() { return std::exchange(heard, {}); }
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

  std::vector<std::string> heard;  // as each notice described its object when it came

 private:
  TChangeNotices::TSubscription watch_;
};

TEST_F(SurfaceNoticesTest, AddingAndRenamingEveryKind) {
  Domain("Money");
  TEntity* a = Entity("A");
  TEntity* b = Entity("B");
  TRelation* r = Relate(a, b);
  r->SetRelationName("R");  // the model's own setter tells nothing; the surface's rename does
  Label("Note");
  EXPECT_EQ(Heard(),
            (std::vector<std::string>{"added Money", "added A", "added B", "added Relation1", "added Note"}));
  surface.RenameDomain(0, "Cash");
  surface.RenameEntity(0, "Alpha");
  surface.RenameRelation(0, "Holds");
  surface.RenameLabel(0, "Remark");
  EXPECT_EQ(Heard(),
            (std::vector<std::string>{"changed Cash", "changed Alpha", "changed Holds", "changed Note"}));
}

TEST_F(SurfaceNoticesTest, EveryDeletionIsToldBeforeTheObjectGoes) {
  struct Case {
    const char* what;
    std::function<void(TDrawingSurface&)> remove;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"entity with its relations",
       [](TDrawingSurface& s) { s.DeleteEntity(0); },
       {"removing AC", "removing AB", "removing A"}},
      {"relation", [](TDrawingSurface& s) { s.DeleteRelation(1); }, {"removing AC"}},
      {"domain", [](TDrawingSurface& s) { s.DeleteDomain(0); }, {"removing Money"}},
      {"label", [](TDrawingSurface& s) { s.DeleteLabel(0); }, {"removing Note"}},
      {"selected",
       [](TDrawingSurface& s) {
         s.Entities.Object(1)->SetSelected(true);
         s.Labels.Object(0)->Tag = 2;
         s.DeleteSelected();
       },
       {"removing AB", "removing B", "removing Note"}},
      {"clear",
       [](TDrawingSurface& s) { s.Clear(); },
       {"removing AC", "removing AB", "removing C", "removing B", "removing A", "removing Money",
        "removing Note"}},
  };
  for (const Case& c : cases) {
    surface.Clear();
    Domain("Money");
    TEntity* a = Entity("A");
    TEntity* b = Entity("B");
    TEntity* cc = Entity("C");
    Relate(a, b)->SetRelationName("AB");
    Relate(a, cc)->SetRelationName("AC");
    Label("Note");
    heard.clear();
    c.remove(surface);
    EXPECT_EQ(Heard(), c.expected) << c.what;
  }
}

// A box's relations go before it, so the copies they made in it are dropped (and told)
// while it is still listed: after an object's Removing notice nothing names it again. A
// view that noted the box for the end of a batch would otherwise be told of it again after
// it had dropped it, and lay out a freed box.
TEST_F(SurfaceNoticesTest, NothingIsToldOfAnObjectAfterItsRemoval) {
  struct Case {
    const char* what;
    std::function<void(TDrawingSurface&)> remove;
  };
  const Case cases[] = {
      {"a child with copies", [](TDrawingSurface& s) { s.DeleteEntity(1); }},
      {"a parent whose key its children carry", [](TDrawingSurface& s) { s.DeleteEntity(0); }},
      {"selected", [](TDrawingSurface& s) {
         s.Entities.Object(1)->SetSelected(true);
         s.Entities.Object(2)->SetSelected(true);
         s.DeleteSelected();
       }},
      {"clear", [](TDrawingSurface& s) { s.Clear(); }},
  };
  for (const Case& c : cases) {
    surface.Clear();
    TEntity* a = Entity("A");
    TEntity* b = Entity("B");
    TEntity* cc = Entity("C");
    Key(a, "Id");
    Key(b, "Code");
    Relate(a, b)->SetRelateToPrimaryKey(true);
    Relate(b, cc);
    Relate(a, cc);
    ASSERT_GT(cc->Attributes().Count(), 1u) << "C carries the keys of A and B";
    std::vector<const void*> gone;
    int late = 0;
    const auto each = surface.Notices.Subscribe(
        [&](const TChangeNotice& n) {
          const void* named = n.Entity ? static_cast<const void*>(n.Entity)
                              : n.Relation ? static_cast<const void*>(n.Relation)
                                           : nullptr;
          if (!named) return;
          if (std::find(gone.begin(), gone.end(), named) != gone.end()) ++late;
          if (n.Kind == TChangeKind::Removing) gone.push_back(named);
        },
        TChangeNotices::THearing::Each);
    c.remove(surface);
    EXPECT_FALSE(gone.empty()) << c.what;
    EXPECT_EQ(late, 0) << c.what;
  }
}

}  // namespace
}  // namespace tavix::test
