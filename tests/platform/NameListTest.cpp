/*
 * Checks that TNameList, a list of text and object entries, finds names without regard to ASCII
 * case and answers with the first match. Short lists and lists past 16 entries must answer alike,
 * so the same steps run at two lengths, and seeded scripts compare lookups with a linear search
 * after each step. The remaining tests cover who frees the objects, the order inserts keep and
 * positions outside the list. The seeds are fixed, so a reported step number comes up again on the
 * next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/NameList.h"

namespace tavix {
namespace {

struct Obj {
  int id;
};

TEST(NameList, FirstMatchIgnoringAsciiCaseInShortAndLongLists) {
  // With the two dup entries these make lists of 6 and 102, on either side of the 16 entries that
  // the scripted test below takes as the indexed length.
  for (int size : {4, 100}) {
    std::vector<Obj> objs(static_cast<std::size_t>(size) + 2);
    TNameList<Obj> list;
    for (int i = 0; i < size; ++i) list.Add("N" + std::to_string(i), &objs[static_cast<std::size_t>(i)]);
    list.Add("dup", &objs[static_cast<std::size_t>(size)]);
    list.Add("DUP", &objs[static_cast<std::size_t>(size) + 1]);
    EXPECT_EQ(list.IndexOf("Dup"), size) << size;
    EXPECT_EQ(list.IndexOf("n3"), 3);
    EXPECT_EQ(list.IndexOf("missing"), -1);
    // Changes in the middle keep the first-match answer of a linear search.
    list.Delete(size);
    // Deleting the first duplicate moves the second into its place: the position is the same as
    // before, but the object is the other one.
    EXPECT_EQ(list.IndexOf("dup"), size);
    EXPECT_EQ(list.Object(size), &objs[static_cast<std::size_t>(size) + 1]);
    list.Insert(0, "DuP", &objs[0]);
    EXPECT_EQ(list.IndexOf("dup"), 0);
    list.SetText(0, "other");
    // At size 4 the surviving DUP stood at 4 and the insert at the front moved it to 5. The rename
    // takes away the only match before it.
    EXPECT_EQ(list.IndexOf("dup"), size + 1);
    EXPECT_EQ(list.IndexOfObject(&objs[1]), 2);
  }
}

// Renames, appends and removals of the last entry keep the index; whatever their mix, every
// lookup answers what a linear search of the entries answers.
TEST(NameList, RenamesKeepTheFirstMatchOfALinearSearch) {
  std::vector<Obj> objs(400);
  TNameList<Obj> list;
  const std::vector<std::string> names = {"a", "A", "b", "B", "c", "Entity1", "ENTITY1", "x y", "X Y", ""};
  const auto linear = [&](const std::string& text) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (SameText(list.Text(static_cast<std::ptrdiff_t>(i)), text)) return static_cast<std::ptrdiff_t>(i);
    return -1;
  };
  unsigned seed = 7;
  // Advances the state, then yields its bits 16 to 30, so a draw lies in 0 to 32767. Unsigned
  // overflow wraps by definition, so the sequence is repeatable.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int step = 0; step < 3000; ++step) {
    const std::string& name = names[next() % names.size()];
    const unsigned what = next() % 10;
    // Below 20 entries the step is an append whatever was drawn, so the rename never takes a
    // modulus by zero and the removal finds an entry to remove.
    if (what < 3 || list.Count() < 20) {
      // Appends are three times as likely as removals, so the list can outgrow the 400 objects;
      // the modulus then reuses them.
      list.Add(name, &objs[list.Count() % objs.size()]);
    } else if (what < 9) {
      list.SetText(static_cast<std::ptrdiff_t>(next() % list.Count()), name);
    } else {
      list.Delete(static_cast<std::ptrdiff_t>(list.Count()) - 1);
    }
    for (const auto& n : names) ASSERT_EQ(list.IndexOf(n), linear(n)) << "step " << step << " name " << n;
  }
}

// Every operation of the list, in mixes that grow it past the length where lookups go
// through the index, churn it there and shrink it below that length again, against a plain
// vector searched linearly. After each step the entries, their order and every lookup agree.
TEST(NameList, ScriptedOperationsMatchAPlainLinearList) {
  struct Mix {
    const char* what;
    unsigned seed;
    // Relative chances in the order of the switch cases below. A weight of 0 leaves the operation
    // out, except that an empty list may still get an append.
    int add, insert, remove, removeLast, rename, clear;             // weights
    int prefill;                                                    // appends before the script
    int steps;
  } mixes[] = {
      {"growing by appends and inserts", 3, 4, 4, 1, 1, 2, 0, 0, 400},
      {"churn in the middle", 11, 2, 3, 3, 1, 4, 0, 30, 3000},
      {"shrinking through the index length", 5, 1, 1, 5, 3, 2, 0, 60, 3000},
      {"cleared now and then", 17, 4, 3, 1, 1, 2, 1, 0, 3000},
  };
  const std::vector<std::string> names = {"a",       "A",       "b",   "B",   "Entity1",
                                          "ENTITY1", "entity1", "x y", "X Y", ""};
  std::vector<Obj> objs(8);
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.what);
    TNameList<Obj> list;
    std::vector<std::pair<std::string, Obj*>> plain;
    unsigned seed = mix.seed;
    const auto next = [&](unsigned n) {
      return seed = seed * 1103515245u + 12345u, ((seed >> 16) & 0x7fff) % n;
    };
    const int weights[] = {mix.add, mix.insert, mix.remove, mix.removeLast, mix.rename, mix.clear};
    int total = 0;
    for (int w : weights) total += w;
    for (int i = 0; i < mix.prefill; ++i) {
      const std::string& name = names[static_cast<std::size_t>(i) % names.size()];
      list.Add(name, &objs[0]);
      plain.emplace_back(name, &objs[0]);
    }
    std::size_t largest = plain.size();
    for (int step = 0; step < mix.steps; ++step) {
      const std::string& name = names[next(static_cast<unsigned>(names.size()))];
      Obj* obj = &objs[next(static_cast<unsigned>(objs.size()))];
      // The draw is walked down the weights until it falls inside one. With weights 4, 4, 1, 1, 2,
      // 0 a draw of 9 loses 4, 4 and 1 and leaves 0, which is below the fourth weight: op 3,
      // remove the last. A draw is less than the total, so the walk ends inside the array.
      int pick = static_cast<int>(next(static_cast<unsigned>(total)));
      int op = 0;
      while (pick >= weights[op]) pick -= weights[op++];
      // Operations on an entry need one; an empty list takes an append instead.
      if (plain.empty() && op != 1 && op != 5) op = 0;
      const auto count = static_cast<unsigned>(plain.size());
      switch (op) {
        case 0:
          list.Add(name, obj);
          plain.emplace_back(name, obj);
          break;
        case 1: {
          // One past the last entry is a valid place, so an insert can also append, and it works
          // on an empty list.
          const unsigned at = next(count + 1);
          list.Insert(at, name, obj);
          plain.insert(plain.begin() + at, {name, obj});
          break;
        }
        case 2: {
          const unsigned at = next(count);
          list.Delete(at);
          plain.erase(plain.begin() + at);
          break;
        }
        case 3:
          list.Delete(count - 1);
          plain.pop_back();
          break;
        case 4: {
          const unsigned at = next(count);
          list.SetText(at, name);
          plain[at].first = name;
          break;
        }
        default:
          list.Clear();
          plain.clear();
          break;
      }
      largest = std::max(largest, plain.size());
      ASSERT_EQ(list.Count(), plain.size()) << "step " << step;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(list.Text(static_cast<std::ptrdiff_t>(i)), plain[i].first)
            << "step " << step << " at " << i;
        ASSERT_EQ(list.Object(static_cast<std::ptrdiff_t>(i)), plain[i].second)
            << "step " << step << " at " << i;
      }
      for (const std::string& n : names) {
        auto hit =
            std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return SameText(e.first, n); });
        const std::ptrdiff_t expected = hit == plain.end() ? -1 : hit - plain.begin();
        ASSERT_EQ(list.IndexOf(n), expected) << "step " << step << " name \"" << n << '"';
        ASSERT_EQ(list.Find(n), hit == plain.end() ? nullptr : hit->second) << "step " << step;
      }
      // Many entries share these eight objects, so the lookup by object must give the first entry
      // too.
      for (const Obj& o : objs) {
        auto hit = std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return e.second == &o; });
        ASSERT_EQ(list.IndexOfObject(&o), hit == plain.end() ? -1 : hit - plain.begin()) << "step " << step;
      }
    }
    EXPECT_GT(largest, 16u) << "the mix never reached the indexed length";
  }
}

// Objects added as unique_ptr belong to the list; plain pointers are only referred to.
TEST(NameList, OwnedObjectsAreFreedLastToFirstAndTakeHandsThemOut) {
  std::vector<int> freed;
  struct Logged {
    int id;
    std::vector<int>* log;
    ~Logged() { log->push_back(id); }
  };
  auto make = [&](int id) { return std::make_unique<Logged>(id, &freed); };
  // Declared after the log, so its destructor still has a log to write to when the test ends.
  Logged kept{99, &freed};
  {
    TNameList<Logged> list;
    for (int id = 1; id <= 20; ++id) list.Add("n" + std::to_string(id), make(id));
    // Moves the owned entries up by one, so n1 to n20 now stand at positions 1 to 20.
    list.Insert(0, "kept", &kept);
    EXPECT_FALSE(list.Owns(0));
    EXPECT_TRUE(list.Owns(1));
    list.Delete(5);  // n5
    EXPECT_EQ(freed, (std::vector<int>{5}));
    std::unique_ptr<Logged> taken = list.Take(list.IndexOf("N7"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->id, 7);
    EXPECT_EQ(list.IndexOf("n7"), -1);
    // n8 stood at 8 and has lost n5 and n7 from in front of it.
    EXPECT_EQ(list.IndexOf("n8"), 6);
    // The answer is null, yet the entry leaves the list: 21 entries less n5, n7 and kept give the
    // 18 counted below, with n20 last at 17.
    EXPECT_EQ(list.Take(0), nullptr) << "a referred object is not handed out";
    EXPECT_EQ(freed, (std::vector<int>{5}));
    TNameList<Logged> moved = std::move(list);
    EXPECT_EQ(freed, (std::vector<int>{5})) << "moving frees nothing";
    EXPECT_EQ(moved.Count(), 18u);
    moved.Delete(17);  // n20
    // Drops n5 and n20 from the log. `moved` was declared after `taken`, so the list frees its
    // entries first and n7 follows.
    freed.clear();
  }
  std::vector<int> lastToFirst;
  for (int id = 19; id >= 1; --id)
    if (id != 5 && id != 7) lastToFirst.push_back(id);
  lastToFirst.push_back(7);  // `taken` goes when the scope ends
  EXPECT_EQ(freed, lastToFirst);
  freed.clear();
}

TEST(NameList, InsertAtCountAppendsAndOrderIsKept) {
  Obj a{1}, b{2}, c{3};
  TNameList<Obj> list;
  list.Insert(0, "b", &b);
  list.Insert(1, "c", &c);
  list.Insert(0, "a", &a);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Text(0), "a");
  EXPECT_EQ(list.Text(1), "b");
  EXPECT_EQ(list.Text(2), "c");
}

TEST(NameList, PositionsOutsideTheListFailLoudly) {
  Obj a{1};
  TNameList<Obj> list;
  list.Add("a", &a);
#ifdef NDEBUG
  EXPECT_THROW(list.Object(1), std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  // With one entry, only 0 and 1 are places to insert at.
  EXPECT_THROW(list.Insert(3, "x", &a), std::out_of_range);
  EXPECT_THROW(list.SetText(5, "x"), std::out_of_range);
#else
  EXPECT_DEATH(list.Object(1), "outside a list");
  EXPECT_DEATH(list.Delete(-1), "outside a list");
  EXPECT_DEATH(list.Insert(3, "x", &a), "outside a list");
#endif
  // A throw must leave the list as it was. A death test runs its statement in a child process, so
  // the list here is untouched.
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace tavix
