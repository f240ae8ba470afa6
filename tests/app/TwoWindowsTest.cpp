// Two windows on one diagram file: neither replaces what the other saved without asking,
// and each hears when the other changes the file.
#include <QAction>
#include <QLabel>
#include <algorithm>
#include <functional>
#include <ostream>
#include <utility>

#include "DocumentFixture.h"
#include "diagramfile/ErFile.h"

namespace tavix {
// Found by the test printer through the answer's own namespace: the answer by name in the
// names and failures of the cases, not as bytes.
static void PrintTo(TMessageAnswer answer, std::ostream* os) {
  switch (answer) {
    case TMessageAnswer::Ok:
      *os << "Ok";
      return;
    case TMessageAnswer::Yes:
      *os << "Yes";
      return;
    case TMessageAnswer::No:
      *os << "No";
      return;
    case TMessageAnswer::Cancel:
      *os << "Cancel";
      return;
  }
  *os << "Answer" << static_cast<int>(answer);
}
}  // namespace tavix

namespace tavix::test {
namespace {

using Answer = TMessageAnswer;

std::vector<std::string> EntitiesIn(const std::string& path) {
  TRecordingMessageService quiet;
  TScopedMessageService scope(quiet);
  TDrawingSurface surface;
  if (const TReadResult read = ReadDiagramFile(surface, path); read.Failed()) return {read.Message()};
  std::vector<std::string> names;
  for (const auto& entry : surface.Entities) names.push_back(entry.Object->EntityName());
  return names;
}

// `form` is the first window; the second has its own dialogs and shares the message boxes.
class TwoWindowsTest : public DocumentFixture {
 protected:
  TwoWindowsTest() : second(std::make_unique<TSDIAppForm>(&secondDialogs)) {
    second->resize(1000, 800);
    second->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(second.get()));
  }
  ~TwoWindowsTest() override { second->hide(); }

  // Places an entity in the second window with its Entity Tool button, and names it.
  void AddToSecond(const char* name) {
    TDrawingSurface& s = second->Surface();
    const auto position = static_cast<int>(s.Entities.Count());
    QTest::mouseClick(second->Button("EntityBtn"), Qt::LeftButton);
    QTest::mouseClick(&second->SurfaceWidget(), Qt::LeftButton, Qt::NoModifier, {100 + 150 * position, 300});
    s.RenameEntity(position, name);
  }
  void OpenInSecond(const std::string& path) {
    secondDialogs.opens.push_back(path);
    second->Item("OpenItem")->trigger();
  }
  std::vector<std::string> Questions() const {
    std::vector<std::string> texts;
    for (const auto& shown : messages.shown)
      if (shown.kind == TRecordingMessageService::Kind::Question) texts.push_back(shown.text);
    return texts;
  }

  TScriptedDialogs secondDialogs;
  std::unique_ptr<TSDIAppForm> second;
};

class SecondSaveTest : public TwoWindowsTest, public ::testing::WithParamInterface<Answer> {};

// The first window saves an edit after the second opened the file; the second, modified,
// is told, and its Save asks: Yes replaces the file (the first's edit is the backup), No
// and Cancel leave the file as the first saved it.
TEST_P(SecondSaveTest, AsksBeforeReplacingWhatTheFirstSaved) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  OpenInSecond(path);
  ASSERT_EQ(second->FileName(), path);
  AddToSecond("Invoice");

  AddEntity("Order");
  form->Item("SaveItem")->trigger();
  const std::vector<std::string> firstSaved{"Customer", "Order"};
  ASSERT_EQ(EntitiesIn(path), firstSaved);
  EXPECT_TRUE(messages.shown.empty()) << "the first window's file was as it had saved it";
  const QString told = QString::fromStdString(
      "The file \"" + path +
      "\" was changed on disk by another window or program; Save asks before replacing it.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return second->StatusBar->text() == told; }, 5000))
      << second->StatusBar->text().toStdString();
  EXPECT_TRUE(form->StatusBar->text().isEmpty()) << "its own save is no change from outside";

  messages.answers = {GetParam()};
  second->Item("SaveItem")->trigger();
  ASSERT_EQ(Questions(),
            std::vector<std::string>{"The file \"" + path +
                                     "\" was changed on disk by another window or program since it "
                                     "was opened or last saved here.\n\nReplace it with this diagram? "
                                     "(What is on disk now is kept as \"shop.BAK\".)"});
  if (GetParam() == Answer::Yes) {
    EXPECT_EQ(EntitiesIn(path), (std::vector<std::string>{"Customer", "Invoice"}));
    EXPECT_EQ(EntitiesIn(PathOf("shop.BAK")), firstSaved);
    EXPECT_FALSE(second->Document().Modified());
  } else {
    EXPECT_EQ(EntitiesIn(path), firstSaved);
    EXPECT_TRUE(second->Document().Modified());
    // The file still is not what the second window read: the next Save asks again.
    messages.shown.clear();
    second->Item("SaveItem")->trigger();
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_EQ(EntitiesIn(path), firstSaved);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SecondSaveTest, ::testing::Values(Answer::Yes, Answer::No, Answer::Cancel),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                           return ::testing::PrintToString(info.param);
                         });

// The close question's Yes goes through the same Save: a No to replacing keeps the window.
TEST_F(TwoWindowsTest, TheCloseQuestionsSaveAsksToo) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  OpenInSecond(path);
  AddToSecond("Invoice");
  AddEntity("Order");
  form->Item("SaveItem")->trigger();
  messages.answers = {Answer::Yes, Answer::No};
  EXPECT_FALSE(second->FormCloseQuery());
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(EntitiesIn(path), (std::vector<std::string>{"Customer", "Order"}));
}

// A window with nothing of its own to lose offers to open the file again: Yes shows what
// the other window saved; No keeps what it shows, and its Save still asks.
TEST_F(TwoWindowsTest, AnUnmodifiedWindowOffersToOpenTheChangedFileAgain) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  OpenInSecond(path);
  const std::string offer =
      "The file \"" + path +
      "\" was changed on disk by another window or program.\n\nOpen it again? (No keeps the "
      "diagram shown; Save then asks before replacing the file.)";

  messages.answers = {Answer::Yes};
  AddEntity("Order");
  form->Item("SaveItem")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Questions().empty(); }, 5000));
  EXPECT_EQ(Questions(), std::vector<std::string>{offer});
  ASSERT_EQ(second->Surface().Entities.Count(), 2u);
  EXPECT_EQ(second->Surface().Entities.Text(1), "Order");
  EXPECT_FALSE(second->Document().Modified());
  EXPECT_EQ(second->FileName(), path);

  messages.shown.clear();
  messages.answers = {Answer::No};
  AddEntity("Supplier");
  form->Item("SaveItem")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Questions().empty(); }, 5000));
  EXPECT_EQ(Questions(), std::vector<std::string>{offer});
  EXPECT_EQ(second->Surface().Entities.Count(), 2u);
  // Still watched after the file was replaced once: the next change is heard as well.
  messages.shown.clear();
  second->Item("SaveItem")->trigger();
  EXPECT_EQ(Questions().size(), 1u) << "the file is not what the second window shows";
  EXPECT_EQ(EntitiesIn(path), (std::vector<std::string>{"Customer", "Order", "Supplier"}));
}

// A message box runs the event loop while it waits: the second window's question is open
// when the first saves again. That change waits for the answer and is asked about after it,
// not in a second box over the first.
class TWaitingMessages : public IMessageService {
 public:
  void Error(const std::string&) override {}
  void Information(const std::string&) override {}
  TMessageAnswer Question(const std::string& text) override {
    ++depth;
    deepest = std::max(deepest, depth);
    questions.push_back(text);
    if (auto meanwhile = std::exchange(whileOpen, {})) meanwhile();
    QTest::qWait(600);
    --depth;
    return TMessageAnswer::No;
  }
  int depth = 0;
  int deepest = 0;
  std::vector<std::string> questions;
  std::function<void()> whileOpen;
};

TEST_F(TwoWindowsTest, AChangeHeardWhileAQuestionIsOpenWaitsForTheAnswer) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  OpenInSecond(path);
  TWaitingMessages waiting;
  TScopedMessageService scope(waiting);
  waiting.whileOpen = [&] {
    AddEntity("Supplier");
    form->Item("SaveItem")->trigger();
  };
  AddEntity("Order");
  form->Item("SaveItem")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.questions.size() == 2 && waiting.depth == 0; }, 10000));
  EXPECT_EQ(waiting.deepest, 1) << "one question at a time";
  EXPECT_EQ(EntitiesIn(path), (std::vector<std::string>{"Customer", "Order", "Supplier"}));
  EXPECT_EQ(second->Surface().Entities.Count(), 1u) << "both answered No";
}

}  // namespace
}  // namespace tavix::test
