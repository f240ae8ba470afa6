/*
 * Runs the arrange command of tavix-cli as a child process and reads its output back through the
 * diagram library to check where the tables ended up. The fixture builds a six-table chain and
 * saves it as pile.ERD before each test body. Exit status and standard error are what the tests
 * take from the child; its standard output is thrown away.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

// tavix-cli arrange on a chain of tables piled on one spot.
class ArrangeCliTest : public ::testing::Test {
 protected:
  ArrangeCliTest() : scope_(messages_) {
    // mkdtemp writes the final folder name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tavix-arrange-XXXXXX";
    dir_ = mkdtemp(pattern);
    surface_.SetMeasureCanvas(&canvas_);
    surface_.SetSize(768, 960);
    TEntity* previous = nullptr;
    for (int i = 0; i < 6; ++i) {
      auto e = std::make_unique<TEntity>(&surface_);
      e->SetEntityName("Table" + std::to_string(i));
      e->SetBounds(40, 40, 0, 0);
      TEntity* added = surface_.AddEntity(std::move(e));
      added->InsertKeyAttribute(0, "Key" + std::to_string(i));
      added->InsertNonKeyAttribute(0, "A rather long attribute name " + std::to_string(i));
      if (previous) {
        auto r = std::make_unique<TRelation>(&surface_);
        r->Parent = previous;
        r->Child = added;
        r->Cardinality = TCardinality::ZeroOrMore;
        surface_.AddRelation(std::move(r))->SetDetached(false);
      }
      previous = added;
    }
    // An ASSERT macro returns from its function, which a constructor does not allow; a failed save
    // is therefore only recorded here and the test body still runs.
    EXPECT_TRUE(SaveDiagramFile(surface_, (dir_ / "pile.ERD").string(), false).Ok());
  }
  ~ArrangeCliTest() override { fs::remove_all(dir_); }

  int Cli(const std::string& args, std::string* err = nullptr) const {
    const std::string errFile = (dir_ / "stderr").string();
    const std::string command =
        "cd '" + dir_.string() + "' && '" TAVIX_CLI "' " + args + " >/dev/null 2>'" + errFile + "'";
    const int raw = std::system(command.c_str());
    if (err) {
      std::ifstream in(errFile);
      std::stringstream s;
      s << in.rdbuf();
      *err = s.str();
    }
    // std::system gives a wait status, not the exit code, so it is unpacked; -1 stands for a shell
    // that did not exit normally.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Members are built in this order: messages_ must exist before scope_ takes it, and canvas_ must
  // outlive surface_, which holds its address.
  TRecordingMessageService messages_;
  TScopedMessageService scope_;
  TRecordingCanvas canvas_;
  TDrawingSurface surface_;
  fs::path dir_;
};

TEST_F(ArrangeCliTest, EveryModeWritesAChainTopDownThatReadsBackWithoutAMessage) {
  for (const std::string mode : {"name", "keys", "attributes", "schema"}) {
    std::string err;
    ASSERT_EQ(Cli("arrange pile.ERD out.ERD --mode " + mode, &err), 0) << mode << ": " << err;
    EXPECT_EQ(err, "") << mode;
    TDrawingSurface back;
    back.SetMeasureCanvas(&canvas_);
    ASSERT_EQ(ReadDiagramFile(back, (dir_ / "out.ERD").string()).Value(), TReadOutcome::Read) << mode;
    EXPECT_TRUE(messages_.shown.empty()) << mode;
    ASSERT_EQ(back.Entities.Count(), 6u);
    // Object i is Table i only while reading keeps the order of adding. All tables start at top
    // 40, so a pile left alone would already fail at i = 1.
    for (std::size_t i = 1; i < 6; ++i)
      EXPECT_LT(back.Entities.Object(i - 1)->Top(), back.Entities.Object(i)->Top()) << mode << " " << i;
  }
}

TEST_F(ArrangeCliTest, UsageErrors) {
  std::string err;
  EXPECT_EQ(Cli("arrange pile.ERD out.ERD --mode pretty", &err), 2);
  EXPECT_TRUE(err.starts_with("tavix-cli: unknown mode \"pretty\"")) << err;
  EXPECT_EQ(Cli("arrange pile.ERD"), 2);
  // Only the first command names out.ERD, so this shows that a bad mode stops the run before it
  // writes.
  EXPECT_FALSE(fs::exists(dir_ / "out.ERD"));
}

}  // namespace
}  // namespace tavix::test
