#include <gtest/gtest.h>

#include "platform/NameList.h"

namespace tavix {
namespace {

struct Obj {
  int id;
};

TEST(NameList, FirstMatchIgnoringAsciiCaseInShortAndLongLists) {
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
    EXPECT_EQ(list.IndexOf("dup"), size);
    EXPECT_EQ(list.Object(size), &objs[static_cast<std::size_t>(size) + 1]);
    list.Insert(0, "DuP", &objs[0]);
    EXPECT_EQ(list.IndexOf("dup"), 0);
    list.SetText(0, "other");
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
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int step = 0; step < 3000; ++step) {
    const std::string& name = names[next() % names.size()];
    const unsigned what = next() % 10;
    if (what < 3 || list.Count() < 20) {
      list.Add(name, &objs[list.Count() % objs.size()]);
    } else if (what < 9) {
      list.SetText(static_cast<std::ptrdiff_t>(next() % list.Count()), name);
    } else {
      list.Delete(static_cast<std::ptrdiff_t>(list.Count()) - 1);
    }
    for (const auto& n : names) ASSERT_EQ(list.IndexOf(n), linear(n)) << "step " << step << " name " << n;
  }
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
  EXPECT_THROW(list.Insert(3, "x", &a), std::out_of_range);
  EXPECT_THROW(list.SetText(5, "x"), std::out_of_range);
#else
  EXPECT_DEATH(list.Object(1), "outside a list");
  EXPECT_DEATH(list.Delete(-1), "outside a list");
  EXPECT_DEATH(list.Insert(3, "x", &a), "outside a list");
#endif
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace tavix
