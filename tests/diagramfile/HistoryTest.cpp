// The undo history: line deltas on their own, then steps on a surface checked against the
// file text the diagram writes after every undo and redo.
#include <random>

#include "diagramfile/DiagramHistory.h"
#include "diagramfile/FileFixture.h"
#include "model/DiagramIntegrity.h"

namespace tavix::test {
namespace {

std::string Join(const std::vector<std::string>& lines, bool lastEnds = true) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + (lastEnds || i + 1 < lines.size() ? "\r\n" : "");
  return out;
}

TEST(LineDeltaTest, GoesForwardAndBackAndKeepsOnlyWhatDiffers) {
  struct Case {
    const char* what;
    std::string before, after;
    std::size_t hunks;
    std::size_t changedLines;
  };
  const Case cases[] = {
      {"same", Join({"a", "b"}), Join({"a", "b"}), 0, 0},
      {"one line changed", Join({"a", "b", "c"}), Join({"a", "B", "c"}), 1, 2},
      {"two lines apart", Join({"a", "b", "c", "d", "e"}), Join({"A", "b", "c", "d", "E"}), 2, 4},
      {"inserted in the middle", Join({"a", "b", "c"}), Join({"a", "b", "x", "y", "c"}), 1, 2},
      {"removed and inserted far apart", Join({"n", "a", "b", "c", "d"}), Join({"m", "a", "c", "d", "e"}), 3, 4},
      {"from empty", "", Join({"a", "b"}), 1, 2},
      {"to empty", Join({"a", "b"}), "", 1, 2},
      {"last line without its end", Join({"a", "b"}, false), Join({"a", "b"}), 1, 2},
      {"repeated lines", Join({"x", "x", "x"}), Join({"x", "x", "x", "x"}), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLineText before(c.before), after(c.after);
    const TLineDelta delta = TLineDelta::Between(before, after);
    EXPECT_EQ(delta.Forward(before), c.after);
    EXPECT_EQ(delta.Backward(after), c.before);
    EXPECT_EQ(delta.Hunks().size(), c.hunks);
    EXPECT_EQ(delta.ChangedLines(), c.changedLines);
  }
}

// More edits than the script may take: the texts are split at lines found once in each;
// where there are none, one run, or line by line when both sides have as many lines.
TEST(LineDeltaTest, PastTheEditLimit) {
  std::vector<std::string> a, b, repeated, changed;
  for (int i = 0; i < 40; ++i) {
    a.push_back("line " + std::to_string(i));
    b.push_back(i % 2 ? "other " + std::to_string(i) : "line " + std::to_string(i));
    repeated.push_back(i % 2 ? "x" : "y");
    changed.push_back(i % 2 ? "z" : "y");
  }
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
    std::size_t hunks;
  };
  b.push_back("extra");
  const Case cases[] = {
      {"split at unique lines", a, b, 20},
      {"no unique line, more lines after", repeated, [&] {
         auto c = changed;
         c.push_back("extra");
         return c;
       }(), 1},
      {"no unique line, as many lines", repeated, changed, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLineText before(Join(c.before)), after(Join(c.after));
    const TLineDelta delta = TLineDelta::Between(before, after, 4);
    EXPECT_EQ(delta.Hunks().size(), c.hunks);
    EXPECT_EQ(delta.Forward(before), after.Text());
    EXPECT_EQ(delta.Backward(after), before.Text());
    EXPECT_EQ(TLineDelta::Between(before, after).Hunks().size(), 20u) << "within the limit: one run per change";
  }
}

// Runs are placed by line: they still apply when lines outside them changed meanwhile.
TEST(LineDeltaTest, AppliesToATextChangedElsewhere) {
  const TLineText before(Join({"1", "a", "2", "b"})), after(Join({"1", "A", "2", "b", "c"}));
  const TLineDelta delta = TLineDelta::Between(before, after);
  EXPECT_EQ(delta.Backward(TLineText(Join({"9", "A", "8", "b", "c"}))), Join({"9", "a", "8", "b"}));
}

TEST(LineDeltaTest, RandomEditsGoBothWays) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> a;
    const int n = static_cast<int>(random() % 30);
    for (int i = 0; i < n; ++i) a.push_back(std::to_string(random() % 6));
    std::vector<std::string> b = a;
    for (int e = static_cast<int>(random() % 8); e > 0; --e) {
      const std::size_t at = b.empty() ? 0 : random() % (b.size() + 1);
      switch (random() % 3) {
        case 0:
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), std::to_string(random() % 6));
          break;
        case 1:
          if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          if (at < b.size()) b[at] = std::to_string(random() % 6);
      }
    }
    const TLineText before(Join(a)), after(Join(b));
    for (const std::size_t limit : {std::size_t{0}, std::size_t{2}, std::size_t{512}}) {
      const TLineDelta delta = TLineDelta::Between(before, after, limit);
      ASSERT_EQ(delta.Forward(before), after.Text()) << round;
      ASSERT_EQ(delta.Backward(after), before.Text()) << round;
    }
  }
}

class HistoryTest : public FileFixture {
 protected:
  HistoryTest() {
    surface.SetSize(768, 960);
    surface.DiagramName = "History";
  }

  // Counts the objects the surface lets go of: a step undone by setting positions lets go
  // of none, one read back lets go of all.
  std::size_t RemovalsDuring(const std::function<void()>& action) {
    std::size_t n = 0;
    auto subscription = surface.Notices.Subscribe([&n](const TChangeNotice& notice) {
      if (notice.Kind == TChangeKind::Removing) ++n;
    });
    action();
    return n;
  }

  void Move(TEntity* e, int dx, int dy) {
    e->SetBounds(e->Left() + dx, e->Top() + dy, e->Width(), e->Height());
    for (TRelation* r : surface.RelationsTouching(*e)) r->SetDetached(false);
  }
};

TEST_F(HistoryTest, UndoAndRedoNameTheStepsAndANewStepDropsTheRedoSteps) {
  TDiagramHistory history(surface);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.Commit("Nothing")) << "no change, no step";
  history.Begin();
  Entity("Customer", 10, 10);
  ASSERT_TRUE(history.Commit("Place Entity"));
  history.Begin();
  surface.RenameEntity(0, "Client");
  ASSERT_TRUE(history.Commit("Edit Entity"));
  EXPECT_EQ(history.UndoName(), "Edit Entity");
  EXPECT_EQ(history.RedoName(), "");

  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(surface.Entities.Object(0)->EntityName(), "Customer");
  EXPECT_EQ(history.UndoName(), "Place Entity");
  EXPECT_EQ(history.RedoName(), "Edit Entity");

  history.Begin();
  surface.RenameEntity(0, "Buyer");
  ASSERT_TRUE(history.Commit("Edit Entity"));
  EXPECT_FALSE(history.CanRedo());
  ASSERT_TRUE(history.Undo());
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(surface.Entities.Count(), 0u);
  EXPECT_FALSE(history.Undo());
  ASSERT_TRUE(history.Redo());
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(surface.Entities.Object(0)->EntityName(), "Buyer");
  EXPECT_FALSE(history.Redo());
}

// A change made without a Begin (the objects editor writes as it is typed into) becomes a
// step of its own at the next Begin, not part of the step that follows.
TEST_F(HistoryTest, BeginRecordsWhatChangedBeforeIt) {
  TDiagramHistory history(surface);
  Entity("A", 10, 10);
  history.Begin("Edit Entity");
  Entity("B", 200, 10);
  history.Commit("Place Entity");
  EXPECT_EQ(history.StepCount(), 2u);
  history.Undo();
  EXPECT_EQ(history.UndoName(), "Edit Entity");
  EXPECT_EQ(surface.Entities.Count(), 1u);
}

// Begin looks for what is left unrecorded only after a change notice; a change that gave
// none goes with the next step instead of being lost.
TEST_F(HistoryTest, AChangeWithoutANoticeGoesWithTheNextStep) {
  TEntity* a = Entity("A", 10, 10);
  TDiagramHistory history(surface);
  const std::string start = Write();
  a->SetBounds(50, 50, a->Width(), a->Height());
  history.Begin("Edit");
  EXPECT_EQ(history.StepCount(), 0u);
  Entity("B", 200, 10);
  ASSERT_TRUE(history.Commit("Place Entity"));
  EXPECT_EQ(history.StepCount(), 1u);
  history.Undo();
  EXPECT_EQ(Write(), start);
}

TEST_F(HistoryTest, AMoveGoesBackByItsPositionsAndAnythingElseByReading) {
  TEntity* a = Entity("A", 10, 10);
  TEntity* b = Entity("B", 300, 200);
  Key(a, "Id");
  Relate(a, b);
  Label("Note", 50, 400);
  TDiagramHistory history(surface);
  const std::string start = Write();

  history.Begin();
  Move(a, 40, 30);
  ASSERT_TRUE(history.Commit("Move Entity"));
  const std::string moved = Write();
  EXPECT_EQ(RemovalsDuring([&] { history.Undo(); }), 0u);
  EXPECT_EQ(Write(), start);
  EXPECT_EQ(surface.Entities.Object(0), a) << "the same boxes, only moved";
  EXPECT_EQ(RemovalsDuring([&] { history.Redo(); }), 0u);
  EXPECT_EQ(Write(), moved);

  history.Begin();
  surface.Labels.Object(0)->SetBounds(90, 420, 10, 10);
  surface.Relations.Object(0)->RoutePoint2 = {200, 150};
  surface.Relations.Object(0)->SetDetached(false);
  ASSERT_TRUE(history.Commit("Move"));
  EXPECT_EQ(RemovalsDuring([&] { history.Undo(); }), 0u);
  EXPECT_EQ(Write(), moved);

  // A move and a rename together are no pure move.
  history.Begin();
  Move(a, 5, 5);
  surface.RenameEntity(1, "C");
  ASSERT_TRUE(history.Commit("Mixed"));
  EXPECT_GT(RemovalsDuring([&] { history.Undo(); }), 0u);
  EXPECT_EQ(Write(), moved);
  EXPECT_EQ(history.FileText(), WriteDiagram(surface, 0.0));
}

// A relation to a chain of primary relations carries a key down every link: many model
// operations, one step.
TEST_F(HistoryTest, AStepOfManyOperationsUndoesAsOne) {
  TEntity* top = Entity("Top", 10, 10);
  Key(top, "TopId");
  TEntity* previous = Entity("Link0", 10, 150);
  for (int i = 1; i < 5; ++i) {
    TEntity* next = Entity("Link" + std::to_string(i), 10 + 120 * i, 150);
    Relate(previous, next)->SetRelateToPrimaryKey(true);
    previous = next;
  }
  TDiagramHistory history(surface);
  const std::string start = Write();
  history.Begin();
  Relate(top, surface.Entities.Object(1))->SetRelateToPrimaryKey(true);
  ASSERT_EQ(surface.Entities.Object(5)->PrimaryKey().Count(), 1u) << "the key reached the end of the chain";
  ASSERT_TRUE(history.Commit("Add Relation"));
  const std::string end = Write();
  EXPECT_EQ(history.StepCount(), 1u);
  history.Undo();
  EXPECT_EQ(Write(), start);
  EXPECT_EQ(surface.Entities.Object(5)->PrimaryKey().Count(), 0u);
  history.Redo();
  EXPECT_EQ(Write(), end);
}

// Reading the diagram back deletes every object; a holder that asks for a step while it
// hears of that (the objects editor losing the focus) gets none, and the undo goes on.
TEST_F(HistoryTest, NoStepIsTakenWhileAnUndoRebuildsTheDiagram) {
  Entity("A", 10, 10);
  TDiagramHistory history(surface);
  history.Begin();
  surface.RenameEntity(0, "B");
  history.Commit("Edit Entity");
  int asked = 0;
  auto subscription = surface.Notices.Subscribe([&](const TChangeNotice&) {
    ++asked;
    EXPECT_FALSE(history.Commit("Edit Entity"));
    history.Begin();
  });
  history.Undo();
  EXPECT_GT(asked, 0);
  EXPECT_EQ(surface.Entities.Object(0)->EntityName(), "A");
  EXPECT_EQ(history.StepCount(), 1u);
  EXPECT_EQ(history.RedoName(), "Edit Entity");
}

TEST_F(HistoryTest, ViewsStayAsTheyWere) {
  Entity("A", 100, 100);
  TDiagramHistory history(surface);
  history.Begin();
  Entity("B", 300, 100);
  surface.DisplayLocation = 1;
  history.Commit("Place Entity");
  surface.SetEntityDisplayMode(emName);
  surface.ZoomBy(5, 4);
  history.Rebase();
  TFont font = surface.Font();
  font.Size += 2;
  surface.SetDiagramFont(font);
  history.Rebase();
  const int zoomed = surface.ZoomedFontSize();
  const std::int16_t counter = surface.EntityCounter;

  history.Undo();
  EXPECT_EQ(surface.Entities.Count(), 1u);
  EXPECT_EQ(surface.DisplayLocation, 3) << "the name box's corner is part of the diagram";
  EXPECT_EQ(surface.ZoomedFontSize(), zoomed);
  EXPECT_EQ(surface.Font().Size, font.Size);
  EXPECT_EQ(surface.EntityDisplayMode(), emName);
  EXPECT_EQ(surface.EntityCounter, counter);
  history.Redo();
  EXPECT_EQ(surface.DisplayLocation, 1);
  EXPECT_EQ(surface.Entities.Object(1)->EntityName(), "B");
}

TEST_F(HistoryTest, TheSavedStateIsKnownAgainAfterUndoAndLostWhenItsStepIsDropped) {
  TDiagramHistory history(surface);
  EXPECT_TRUE(history.AtSaved());
  history.Begin();
  Entity("A", 10, 10);
  history.Commit("Place Entity");
  history.MarkSaved();
  history.Begin();
  Entity("B", 200, 10);
  history.Commit("Place Entity");
  EXPECT_FALSE(history.AtSaved());
  history.Undo();
  EXPECT_TRUE(history.AtSaved());
  history.Undo();
  EXPECT_FALSE(history.AtSaved());
  history.Begin();
  Entity("C", 200, 10);
  history.Commit("Place Entity");
  history.Undo();
  EXPECT_FALSE(history.AtSaved()) << "the saved state's step is gone";
  EXPECT_FALSE(history.CanUndo());
}

// A font is written in the file but kept through undo, and a diagram may open as no state
// of its file: undo must then never say the diagram is its file again.
TEST_F(HistoryTest, NoStateIsTheSavedFileAfterAFontChangeOrWhenMarkedUnsaved) {
  struct TCase {
    const char* what;
    std::function<void(TDiagramHistory&)> between;
  };
  const std::vector<TCase> cases = {
      {"font", [this](TDiagramHistory& h) {
         TFont font = surface.Font();
         font.Size += 2;
         surface.SetDiagramFont(font);
         h.Rebase();
       }},
      {"unsaved", [](TDiagramHistory& h) { h.MarkUnsaved(); }},
  };
  for (const auto& c : cases) {
    surface.Clear();
    TDiagramHistory history(surface);
    history.MarkSaved();
    c.between(history);
    history.Begin();
    Entity("A", 10, 10);
    history.Commit("Place Entity");
    ASSERT_TRUE(history.Undo()) << c.what;
    EXPECT_FALSE(history.AtSaved()) << c.what;
    history.MarkSaved();
    EXPECT_TRUE(history.AtSaved()) << c.what << ": a save makes it known again";
  }
}

TEST_F(HistoryTest, TheOldestStepsGoWhenTheStepsHoldTooMuch) {
  TDiagramHistory history(surface);
  history.MemoryLimit = 2000;
  for (int i = 0; i < 50; ++i) {
    history.Begin();
    Entity("E" + std::to_string(i), 10 + i, 10);
    history.Commit("Place Entity");
  }
  EXPECT_LT(history.StepCount(), 50u);
  EXPECT_GE(history.StepCount(), 1u);
  EXPECT_LE(history.StepBytes(), 2000u);
  while (history.Undo()) {
  }
  EXPECT_EQ(surface.Entities.Count(), 50u - history.StepCount());
}

// Long random sequences of steps, undos and redos; after each, the diagram is sound and
// writes what it wrote when it was last in that state. Undo all gives the start, redo all
// the end.
TEST_F(HistoryTest, RandomStepsUndoAndRedoToTheTextsTheyHad) {
  std::mt19937 random(11);
  for (int i = 0; i < 4; ++i) Key(Entity("Start" + std::to_string(i), 20 + 150 * i, 20), "Id");
  TDiagramHistory history(surface);
  std::vector<std::string> texts{Write()};
  std::size_t at = 0;
  auto pick = [&](std::size_t n) { return static_cast<std::ptrdiff_t>(random() % n); };
  for (int round = 0; round < 400; ++round) {
    const unsigned what = random() % 10;
    const std::size_t shown = messages.shown.size();
    if (what < 2 && history.CanUndo()) {
      history.Undo();
      --at;
      ASSERT_EQ(messages.shown.size(), shown) << "reading back shows no message";
    } else if (what < 3 && history.CanRedo()) {
      history.Redo();
      ++at;
      ASSERT_EQ(messages.shown.size(), shown) << "reading back shows no message";
    } else {
      history.Begin();
      const std::size_t entities = surface.Entities.Count();
      switch (random() % 8) {
        case 0:
          Entity("E" + std::to_string(round), 10 + static_cast<int>(random() % 600), 10 + static_cast<int>(random() % 800));
          break;
        case 1:
          if (entities) Move(surface.Entities.Object(pick(entities)), 7, static_cast<int>(random() % 20) - 10);
          break;
        case 2:
          if (entities) surface.RenameEntity(pick(entities), "R" + std::to_string(round));
          break;
        case 3:
          if (entities) Key(surface.Entities.Object(pick(entities)), "K" + std::to_string(round));
          break;
        case 4:
          if (entities > 1) {
            TEntity* p = surface.Entities.Object(pick(entities));
            TEntity* c = surface.Entities.Object(pick(entities));
            if (p != c) Relate(p, c, static_cast<int>(random() % 4));
          }
          break;
        case 5:
          if (entities > 2) surface.DeleteEntity(pick(entities));
          break;
        case 6:
          Label("L" + std::to_string(round), static_cast<int>(random() % 500), static_cast<int>(random() % 500));
          break;
        default:
          if (surface.Labels.Count()) surface.Labels.Object(0)->SetBounds(static_cast<int>(random() % 500), 30, 5, 5);
      }
      // Boxes sized and lines routed as the window's painting and the objects editor leave
      // them: reading the text back gives that diagram, not one with stale box sizes.
      for (const auto& e : surface.Entities) surface.LayoutEntity(*e.Object);
      for (const auto& r : surface.Relations) r.Object->SetDetached(false);
      if (history.Commit("Step")) {
        texts.resize(at + 1);
        texts.push_back(Write());
        ++at;
      }
    }
    ASSERT_TRUE(DiagramIntact(surface)) << "round " << round;
    ASSERT_EQ(Write(), texts[at]) << "round " << round;
    ASSERT_EQ(history.FileText(), WriteDiagram(surface, 0.0)) << "round " << round;
  }
  while (history.Undo()) {
  }
  EXPECT_EQ(Write(), texts.front());
  while (history.Redo()) {
  }
  EXPECT_EQ(Write(), texts.back());
}

}  // namespace
}  // namespace tavix::test
