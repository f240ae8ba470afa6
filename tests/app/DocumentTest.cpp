// The document commands with scripted file dialogs, recorded message boxes and real files
// in a temporary folder.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DocumentFixture.h"
#include "diagramfile/ErFile.h"
#include "editor/ObjEdit.h"

namespace tavix::test {
namespace {

using Answer = TMessageAnswer;

// Adds nothing to the fixture; it gives these tests a suite name of their own and is the base of
// `QuestionTest`.
class DocumentTest : public DocumentFixture {};

TEST_F(DocumentTest, StartsUntitled) {
  EXPECT_EQ(form->FileName(), "new.ERD");
  EXPECT_EQ(Caption(), "Tavix - new.ERD");
  EXPECT_EQ(Surface().DiagramName, "Information Model V1.0");
  // The page is 8 by 10 inches, and both sides use the vertical resolution: at 96 dots per inch it
  // is 768 by 960.
  EXPECT_EQ(Surface().Width(), 8 * form->logicalDpiY());
  EXPECT_EQ(Surface().Height(), 10 * form->logicalDpiY());
}

TEST_F(DocumentTest, SaveAsThenOpenGivesTheDiagramBack) {
  AddEntity("Customer");
  AddEntity("Order");
  DrawRelation(Surface().Entities.Object(0), Surface().Entities.Object(1));
  const std::string path = SavedAs("shop.ERD");
  EXPECT_EQ(form->FileName(), path);
  EXPECT_EQ(Caption(), "Tavix - shop.ERD");
  EXPECT_FALSE(Exists(PathOf("shop.BAK"))) << "Save As makes no backup";

  // No is queued in case Open asks about the diagram; the test does not check whether it does and
  // counts only the file dialogs.
  messages.answers = {Answer::No};
  dialogs.opens.push_back(path);
  form->Item("OpenItem")->trigger();
  // `SavedAs` cleared the recorded calls, so the single one left is the open dialog.
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, "Tavix - Open Diagram");
  EXPECT_EQ(dialogs.calls[0].filter, "ERD Files (*.ERD)|*.ERD|Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*");
  // Two and not four: Open replaces what is on the surface, where Merge would add to it.
  ASSERT_EQ(Surface().Entities.Count(), 2u);
  EXPECT_EQ(Surface().Entities.Text(0), "Customer");
  ASSERT_EQ(Surface().Relations.Count(), 1u);
  EXPECT_EQ(Surface().Relations.Object(0)->RelationName(), "Relation1");
  EXPECT_EQ(form->FileName(), path);
  EXPECT_EQ(Caption(), "Tavix - shop.ERD");
}

TEST_F(DocumentTest, SaveTurnsThePreviousVersionIntoTheBackup) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  // Taken before the next change, so that the backup can be compared with the exact former
  // content.
  const std::string first = Read(path);
  AddEntity("Invoice");
  form->Item("SaveItem")->trigger();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(dialogs.calls.empty()) << "a named diagram is saved without a dialog";
  EXPECT_EQ(Read(PathOf("shop.BAK")), first);
  EXPECT_NE(Read(path).find("Invoice"), std::string::npos);
  // The next save replaces the older backup.
  const std::string second = Read(path);
  // Nothing has changed since the last save, yet the file is written and the backup moves on: from
  // the version with Customer alone to the one that also has Invoice.
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Read(PathOf("shop.BAK")), second);
}

// Save As onto a file that is there asks first, as every desktop program does; Yes keeps
// what the file held as its backup, as Save does.
TEST_F(DocumentTest, SaveAsOverAnExistingFileAsksAndKeepsTheBackup) {
  const std::string path = PathOf("parts.ERD");
  const std::string backup = PathOf("parts.BAK");
  const struct {
    Answer answer;
    bool replaced;
  } cases[] = {{Answer::Yes, true}, {Answer::No, false}, {Answer::Cancel, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Removed in each round, so that a backup found afterwards was made by this round and not by
    // the Yes round before it.
    QFile::remove(QString::fromStdString(backup));
    {
      TDrawingSurface other;
      auto e = std::make_unique<TEntity>(&other);
      e->SetEntityName("Supplier");
      other.AddEntity(std::move(e));
      // Written afresh each round, because the Yes round leaves Customer in the file instead of
      // Supplier.
      ASSERT_TRUE(SaveDiagramFile(other, path, false).Ok());
    }
    const std::string before = Read(path);
    // From the second round on, the surface still holds Customer from the round before; No lets
    // New drop it.
    messages.answers = {Answer::No};
    form->Item("Newitem")->trigger();
    AddEntity("Customer");
    // Drops any question New has asked, so that the count below covers Save As alone.
    messages.shown.clear();
    messages.answers = {c.answer};
    dialogs.saves.push_back(path);
    form->Item("SaveAsItem")->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
    EXPECT_EQ(messages.shown[0].text, "The file \"" + path +
                                          "\" already exists.\n\nReplace it? (What it holds now is kept as "
                                          "\"parts.BAK\".)");
    // Both sides are truth values. For Yes the content differs from `before`, giving false ==
    // false; for No and Cancel it is the same, giving true == true.
    EXPECT_EQ(Read(path) == before, !c.replaced);
    EXPECT_EQ(Read(path).find("Customer") != std::string::npos, c.replaced);
    EXPECT_EQ(Exists(backup), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(Read(backup), before);
    }
    // A refused replacement leaves the document as it was: still untitled and still modified.
    EXPECT_EQ(form->FileName(), c.replaced ? path : "new.ERD");
    EXPECT_EQ(form->Document().Modified(), !c.replaced);
  }
}

// Ctrl+S while a new name is still being typed in the objects editor saves that name.
TEST_F(DocumentTest, SaveTakesANameStillBeingTyped) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  form->OpenEntityPage(*Surface().Entities.Object(0));
  TObjectEditor& editor = ObjectEditorOf(*form);
  // Selected so that the typed letters replace the old name and are not added to it.
  editor.ComboBox1->lineEdit()->selectAll();
  QTest::keyClicks(editor.ComboBox1->lineEdit(), "Client");
  ASSERT_EQ(Surface().Entities.Text(0), "Customer") << "typing renames nothing yet";
  // The key goes to the edit field and not to the window, so the focus never leaves the field and
  // the save itself has to take over the typed name.
  QTest::keyClick(editor.ComboBox1->lineEdit(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Surface().Entities.Text(0), "Client");
  EXPECT_NE(Read(path).find("Client"), std::string::npos);
  // The rename has to come before the write: the other way round, the file would hold Customer and
  // the document would be modified again.
  EXPECT_FALSE(form->Document().Modified());
}

TEST_F(DocumentTest, BackupOfANameWithoutExtensionAppendsBak) {
  AddEntity("Customer");
  // With an extension the backup's name replaces it, shop.ERD giving shop.BAK; here there is none
  // to replace, so .BAK is added to the whole name.
  const std::string path = SavedAs("shop");
  const std::string first = Read(path);
  form->Item("SaveItem")->trigger();
  EXPECT_EQ(Read(PathOf("shop.BAK")), first);
}

TEST_F(DocumentTest, SaveOfAnUntitledDiagramRunsSaveAsPresetWithItsName) {
  AddEntity("Customer");
  // An empty optional stands for a cancelled dialog. The test wants only the call's title and
  // preset, and the name has to stay as it was.
  dialogs.saves.push_back(std::nullopt);
  QTest::mouseClick(form->Button("SaveBtn"), Qt::LeftButton);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, "Tavix - Save Diagram As");
  EXPECT_EQ(dialogs.calls[0].preset, "new.ERD");
  EXPECT_EQ(form->FileName(), "new.ERD");
}

TEST_F(DocumentTest, AFailedSaveIsShownAndLeavesFileAndName) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  const std::string first = Read(path);

  // The folder does not exist, so the file cannot be created there. As there is no file to replace
  // either, the error is the only box shown.
  const std::string nowhere = PathOf("missing-folder/shop.ERD");
  dialogs.saves.push_back(nowhere);
  form->Item("SaveAsItem")->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("shop.ERD"), std::string::npos) << messages.shown[0].text;
  // The new name is taken over only once the write has succeeded; otherwise the next Save would go
  // to a place that holds nothing.
  EXPECT_EQ(form->FileName(), path) << "the document keeps the file that holds it";
  EXPECT_EQ(Caption(), "Tavix - shop.ERD");
  EXPECT_EQ(Read(path), first);
  EXPECT_EQ(Surface().Entities.Count(), 1u);
}

// The question before New, Open and Exit, with each of its three answers.
struct QuestionCase {
  // The name of the menu item, except that "Exit" stands for `ExitItem`; it is also the first half
  // of the test's name.
  const char* command;
  Answer answer;
  // Whether the command carries on after the answer.
  bool goesOn;
  // Whether the change made after the last save reaches the file.
  bool saved;
};

class QuestionTest : public DocumentTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, AnswersDecideWhatHappens) {
  const QuestionCase& c = GetParam();
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  // Added after the save, so Invoice is found in the file only if the answer led to another one.
  // The diagram has a name by now, so Yes writes without a dialog.
  AddEntity("Invoice");
  messages.answers = {c.answer};
  dialogs.opens.push_back(std::nullopt);  // Open: the dialog is cancelled after the question

  const bool exit = std::string(c.command) == "Exit";
  form->Item(exit ? "ExitItem" : c.command)->trigger();
  // A window that has been closed is no longer visible; this is how the Exit cases see whether the
  // close was let through.
  const bool closed = !form->isVisible();

  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_EQ(messages.shown[0].text, "Save changes to \"" + path + "\"?") << "the whole file name";
  EXPECT_EQ(Read(path).find("Invoice") != std::string::npos, c.saved);
  if (exit) {
    EXPECT_EQ(closed, c.goesOn);
    EXPECT_EQ(Surface().Entities.Count(), 2u) << "closing does not clear the surface";
  } else {
    // New and Open end alike. Open clears the surface before its dialog is answered, so cancelling
    // that dialog leaves an empty, untitled diagram as New does.
    EXPECT_EQ(Surface().Entities.Count(), c.goesOn ? 0u : 2u);
    EXPECT_EQ(form->FileName(), c.goesOn ? "new.ERD" : path);
    EXPECT_EQ(Caption(), c.goesOn ? "Tavix - new.ERD" : "Tavix - shop.ERD");
  }
}

// Anything other than Yes and No is named Cancel, so a further answer would need a branch of its
// own.
const char* AnswerName(Answer answer) {
  return answer == Answer::Yes ? "Yes" : answer == Answer::No ? "No" : "Cancel";
}

// The command alone would not tell the three cases of one command apart.
void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.command << " answered " << AnswerName(c.answer);
}

// GoogleTest wants these names unique and made of letters, digits and underscores; joining command
// and answer gives, for example, NewitemYes and ExitCancel.
std::string QuestionName(const ::testing::TestParamInfo<QuestionCase>& info) {
  return std::string(info.param.command) + AnswerName(info.param.answer);
}

// Three commands with three answers each: Yes saves and goes on, No goes on without saving, Cancel
// does neither.
INSTANTIATE_TEST_SUITE_P(NewOpenExit, QuestionTest,
                         ::testing::Values(QuestionCase{"Newitem", Answer::Yes, true, true},
                                           QuestionCase{"Newitem", Answer::No, true, false},
                                           QuestionCase{"Newitem", Answer::Cancel, false, false},
                                           QuestionCase{"OpenItem", Answer::Yes, true, true},
                                           QuestionCase{"OpenItem", Answer::No, true, false},
                                           QuestionCase{"OpenItem", Answer::Cancel, false, false},
                                           QuestionCase{"Exit", Answer::Yes, true, true},
                                           QuestionCase{"Exit", Answer::No, true, false},
                                           QuestionCase{"Exit", Answer::Cancel, false, false}),
                         QuestionName);

// A diagram of text labels or domains only is work too: it is asked about, not dropped.
TEST_F(DocumentTest, ADiagramWithoutEntitiesIsAskedAbout) {
  // With the label tool active, a click on the surface places a label, the only thing in this
  // diagram.
  Surface().SetDrawingTool(dtLabel);
  Click({300, 300});
  ASSERT_EQ(Surface().Labels.Count(), 1u);
  messages.answers = {Answer::Cancel};
  form->Item("Newitem")->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_EQ(Surface().Labels.Count(), 1u);

  messages.shown.clear();
  messages.answers = {Answer::No};
  form->Item("Newitem")->trigger();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(Surface().Labels.Count(), 0u);

  // New has just removed the label, so a domain alone now has to raise the question.
  form->Item("AddDomainItem")->trigger();
  ASSERT_EQ(Surface().Domains.Count(), 1u);
  messages.shown.clear();
  messages.answers = {Answer::Cancel};
  // Called directly for its result: false means that the window must not close.
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(DocumentTest, ACancelledSaveAsInsideTheQuestionKeepsTheDiagram) {
  AddEntity("Customer");
  messages.answers = {Answer::Yes};
  // The diagram is untitled, so Yes leads to Save As; cancelling that counts as cancelling the
  // whole command, and New clears nothing.
  dialogs.saves.push_back(std::nullopt);
  form->Item("Newitem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 1u);
  // Both answers are queued again because New has used up the first pair. Closing the window must
  // stop at the same point.
  messages.answers = {Answer::Yes};
  dialogs.saves.push_back(std::nullopt);
  EXPECT_FALSE(form->FormCloseQuery());
}

TEST_F(DocumentTest, AFailedSaveInsideTheQuestionKeepsTheDiagram) {
  AddEntity("Customer");
  messages.answers = {Answer::Yes};
  dialogs.saves.push_back(PathOf("missing-folder/x.ERD"));
  form->Item("Newitem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 1u);
  // First the question, then the error of the save it led to. The diagram stays, since nothing on
  // disk holds it.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].kind, TRecordingMessageService::Kind::Error);
}

TEST_F(DocumentTest, OpenCancelledLeavesAnEmptyUntitledDiagram) {
  AddEntity("Customer");
  SavedAs("shop.ERD");
  // Changed from its default, to show that the name of the model is reset together with the
  // entities.
  Surface().DiagramName = "Shop";
  messages.answers = {Answer::No};
  // No file has been scripted, which the dialog service treats as a cancelled dialog.
  form->Item("OpenItem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 0u);
  EXPECT_EQ(form->FileName(), "new.ERD");
  EXPECT_EQ(Surface().DiagramName, "Information Model V1.0");
  EXPECT_EQ(Caption(), "Tavix - new.ERD");
}

TEST_F(DocumentTest, OpenOfAFileTheReaderRejectsLeavesTheDocumentUntitled) {
  const std::string junk = PathOf("notes.ERD");
  Write(junk, "Shopping list\r\nmilk\r\n");
  dialogs.opens.push_back(junk);
  form->Item("OpenItem")->trigger();
  // A fresh, empty diagram is not asked about, so the error is the only box.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_EQ(messages.shown[0].text, "Input file is not a TAVIX diagram. Please select another file.");
  EXPECT_EQ(form->FileName(), "new.ERD");
  EXPECT_EQ(Caption(), "Tavix - new.ERD");
  // A Save now asks for a name instead of replacing the rejected file.
  dialogs.saves.push_back(std::nullopt);
  form->Item("SaveItem")->trigger();
  EXPECT_EQ(dialogs.calls.back().kind, "save");
  // `Read` opens the file without text translation, so the line ends are compared byte for byte
  // too.
  EXPECT_EQ(Read(junk), "Shopping list\r\nmilk\r\n");
}

// Open and Merge show what the reader found as an error box; what a corrupted file gave
// before the fault stays on the surface.
TEST_F(DocumentTest, OpenAndMergeShowTheReadersMessage) {
  const std::string corrupted = PathOf("cut.ERD");
  // Readable through the entity Kept; the line "not a count" is where the reader gives up.
  Write(corrupted,
        "V1.01-KT\r\nCut\r\n\r\n 3.50005000000000E+0004\r\n500 400\r\nMS Sans Serif\r\n8\r\n"
        "0\r\n1\r\nKept\r\nKEPT\r\n10 10 0 0 0\r\n0\r\nnot a count\r\n");
  const std::string junk = PathOf("notes.ERD");
  Write(junk, "Shopping list\r\n");
  const struct {
    const char* command;
    std::string path;
    std::string text;
    std::size_t entities;  // on the surface afterwards, a merge adding to "Before"
  } cases[] = {
      {"OpenItem", corrupted, "Input file is corrupted. Please save the diagram content to another file.", 1},
      {"MergeItem", corrupted, "Input file is corrupted. Please save the diagram content to another file.",
       2},
      {"MergeItem", junk, "Input file is not a TAVIX diagram. Please select another file.", 1},
      {"MergeItem", PathOf("gone.ERD"),
       "Cannot open \"" + PathOf("gone.ERD") + "\": No such file or directory.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    messages.answers = {Answer::No};
    // Every round starts from a new diagram with the single entity Before, so the expected counts
    // do not depend on the rounds already run.
    form->Item("Newitem")->trigger();
    AddEntity("Before");
    messages.shown.clear();
    messages.answers = {Answer::No};
    dialogs.opens.push_back(c.path);
    form->Item(c.command)->trigger();
    // Open first asks about Before, so its error is the second box, at index 1. Merge asks
    // nothing, and its error is at index 0.
    const std::size_t question = std::string(c.command) == "OpenItem" ? 1 : 0;
    ASSERT_EQ(messages.shown.size(), question + 1);
    EXPECT_EQ(messages.shown[question].kind, TRecordingMessageService::Kind::Error);
    EXPECT_EQ(messages.shown[question].text, c.text);
    // Opening the corrupted file drops Before and leaves Kept, which makes 1; merging it keeps
    // both, which makes 2. A file that gives nothing leaves Before alone.
    EXPECT_EQ(Surface().Entities.Count(), c.entities);
    EXPECT_EQ(Surface().Entities.Find("Kept") != nullptr, c.path == corrupted);
    // Even a partly read file does not give the document its name, so Save asks for one and does
    // not write over the damaged file.
    EXPECT_EQ(form->FileName(), "new.ERD");
  }
}

TEST_F(DocumentTest, OpenOfAMissingFileShowsAnErrorBox) {
  dialogs.opens.push_back(PathOf("gone.ERD"));
  form->Item("OpenItem")->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Error);
  EXPECT_NE(messages.shown[0].text.find("gone.ERD"), std::string::npos);
  EXPECT_EQ(form->FileName(), "new.ERD");
}

TEST_F(DocumentTest, MergeAddsTheFileAndKeepsNameAndCaption) {
  AddEntity("Customer");
  const std::string shop = SavedAs("shop.ERD");
  messages.answers = {Answer::No};
  form->Item("Newitem")->trigger();
  AddEntity("Supplier");
  const std::string parts = SavedAs("parts.ERD");
  messages.shown.clear();

  // A cancelled merge comes first and must leave the surface alone.
  dialogs.opens.push_back(std::nullopt);
  form->Item("MergeItem")->trigger();
  EXPECT_EQ(Surface().Entities.Count(), 1u);

  dialogs.opens.push_back(shop);
  form->Item("MergeItem")->trigger();
  EXPECT_TRUE(messages.shown.empty()) << "Merge asks nothing";
  ASSERT_EQ(Surface().Entities.Count(), 2u);
  // Merged entities go after those already there, so Supplier keeps position 0 and Customer gets
  // 1.
  EXPECT_EQ(Surface().Entities.Text(0), "Supplier");
  EXPECT_EQ(Surface().Entities.Text(1), "Customer");
  EXPECT_EQ(form->FileName(), parts);
  EXPECT_EQ(Caption(), "Tavix - parts.ERD");
}

}  // namespace
}  // namespace tavix::test

namespace tavix::test {
namespace {

// A slash, a backslash and a colon all separate, on every platform: "A:SHOP.ERD" is cut after the
// colon. A dot does not, so "/data/v1.2/model" gives "model", and a path that ends in a separator
// gives an empty text.
TEST(DocumentNames, CaptionTakesTheTextAfterTheLastSeparator) {
  const std::pair<const char*, const char*> rows[] = {
      {"new.ERD", "new.ERD"},     {"/home/ann/shop.ERD", "shop.ERD"}, {"C:\\DIAGRAMS\\SHOP.ERD", "SHOP.ERD"},
      {"A:SHOP.ERD", "SHOP.ERD"}, {"/data/v1.2/model", "model"},      {"/data/", ""},
  };
  for (const auto& [path, part] : rows) EXPECT_EQ(FileNamePart(path), part) << path;
}

TEST(DocumentNames, FilterBecomesQtsForm) {
  // Each pattern with capitals is followed by its lower-case form, and `*.*` becomes `*`, which
  // also matches names without a dot.
  EXPECT_EQ(QtFilterOf(TDiagramDocument::kFilter),
            "ERD Files (*.ERD *.erd);;Text Files (*.TXT *.txt);;All Files (*)");
  // A pattern already in lower case is not doubled: "*.X;*.y" gives "*.X *.x *.y". A caption
  // without parentheses gets them added, and a text without a bar comes back unchanged.
  const std::pair<const char*, const char*> rows[] = {
      {"Only (*.a)|*.a", "Only (*.a)"},
      {"Two (*.X;*.y)|*.X;*.y", "Two (*.X *.x *.y)"},
      {"Bare|*.Q", "Bare (*.Q *.q)"},
      {"No patterns", "No patterns"},
  };
  for (const auto& [filter, qt] : rows) EXPECT_EQ(QtFilterOf(filter), qt) << filter;
}

// The open dialog's first filter shows diagrams whatever the case of their extension, and
// nothing else.
TEST(DocumentNames, TheDiagramFilterFindsBothCases) {
  const std::string qt = QtFilterOf(TDiagramDocument::kFilter);
  const QString first = QString::fromStdString(qt.substr(0, qt.find(";;")));
  // From "ERD Files (*.ERD *.erd)" the part after the parenthesis is "*.ERD *.erd)"; dropping the
  // last character and splitting at the space leaves the two patterns.
  const QStringList patterns = first.section('(', 1).chopped(1).split(' ');
  // Matches as a file dialog would, but minding case, so each spelling needs a pattern of its own.
  // The converted expression is anchored at both ends, which is why "shop.ERD.BAK" is not shown.
  const auto shown = [&](const QString& name) {
    for (const QString& p : patterns)
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
        return true;
    return false;
  };
  EXPECT_TRUE(shown("SHOP.ERD"));
  EXPECT_TRUE(shown("shop.erd"));
  EXPECT_FALSE(shown("shop.txt"));
  EXPECT_FALSE(shown("shop.ERD.BAK"));
}

}  // namespace
}  // namespace tavix::test
