// Key copies in proportion to the file: those a file asks for without stating them are
// refused before they are made; files that state theirs read whole.
#include <functional>

#include "SaveFixture.h"
#include "diagramfile/MigrationGuard.h"

namespace tavix::test {
namespace {

std::size_t Copies(const TDrawingSurface& s) {
  std::size_t n = 0;
  for (const auto& e : s.Entities)
    for (const TAttributeList* list : {&e.Object->PrimaryKey(), &e.Object->Attributes()})
      for (const auto& a : *list) n += a.Object->IsForeignKey ? 1 : 0;
  return n;
}

// A chain of primary relations where every entity has a key of its own asks for n²/2
// copies; this file leaves out its foreign-key section, which would state each of them.
TEST_F(SafeSaveTest, CopiesAFileDoesNotStateAreRefusedBeforeTheyAreMade) {
  constexpr int kEntities = 2000;
  std::string text =
      "V1.01-KT\r\nChain\r\n\r\n 3.50005000000000E+0004\r\n768 960\r\nMS Sans Serif\r\n8\r\n0\r\n" +
      std::to_string(kEntities) + "\r\n";
  for (int i = 0; i < kEntities; ++i) {
    const std::string n = std::to_string(i);
    text += "E" + n + "\r\nE" + n + "\r\n0 0 0 1 0\r\nK" + n + ",K" + n + ",TRUE,Char(10)\r\n0\r\n";
  }
  text += std::to_string(kEntities - 1) + "\r\n";
  for (int i = 1; i < kEntities; ++i)
    text += "R" + std::to_string(i) + ",E" + std::to_string(i - 1) + ",E" + std::to_string(i) +
            ",TRUE\r\n4 0 0 0 0 0 0\r\n0\r\n";
  Put(file_, text);
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagramFile(*s, file_.string()).Value(), TReadOutcome::Corrupted);
  EXPECT_LE(Copies(*s), text.size() / TMigrationGuard::kMinBytesPerCopy + TMigrationGuard::kSlack);
}

TEST_F(SafeSaveTest, FilesThatStateTheirCopiesReadWhole) {
  const struct {
    const char* what;
    int entities;
    int parents;  // each entity is the child of this many before it
  } cases[] = {{"chain, a key each", 400, 1}, {"fan, each the child of the two before", 20, 2}};
  for (const auto& c : cases) {
    surface.Clear();
    for (int i = 0; i < c.entities; ++i) {
      TEntity* e = Entity("E" + std::to_string(i), 0, 0);
      Key(e, "K" + std::to_string(i));
      for (int p = 1; p <= c.parents && p <= i; ++p)
        Relate(surface.Entities.Object(i - p), e)->SetRelateToPrimaryKey(true);
    }
    const std::size_t copies = Copies(surface);
    ASSERT_GT(copies, 20000u) << c.what;
    ASSERT_TRUE(Save(RealFileSystem(), false).Ok()) << c.what;
    messages.shown.clear();
    auto s = FreshSurface();
    EXPECT_EQ(ReadDiagramFile(*s, file_.string()).Value(), TReadOutcome::Read) << c.what;
    EXPECT_TRUE(messages.shown.empty()) << c.what;
    EXPECT_EQ(Copies(*s), copies) << c.what;
  }
}

}  // namespace
}  // namespace tavix::test
