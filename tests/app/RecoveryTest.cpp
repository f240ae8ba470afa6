// Recovery copies: written while the diagram is modified, never over its file, gone after a
// save or a clean end; a run that is killed leaves one, which the next start offers.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "DocumentFixture.h"
#include "app/Recovery.h"
#include "app/Settings.h"
#include "diagramfile/ErFile.h"

namespace tavix::test {

namespace {

using Answer = TMessageAnswer;

std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The entity names a diagram file holds, read into a surface of its own.
std::vector<std::string> EntitiesIn(const QString& path) {
  TRecordingMessageService quiet;
  TScopedMessageService scope(quiet);
  TDrawingSurface surface;
  if (const TReadResult read = ReadDiagramFile(surface, QFile::encodeName(path).toStdString()); read.Failed())
    ADD_FAILURE() << read.Message();
  std::vector<std::string> names;
  for (const auto& entry : surface.Entities) names.push_back(entry.Object->EntityName());
  return names;
}

void SetInterval(const QVariant& seconds) {
  auto settings = OpenSettings();
  if (seconds.isValid())
    settings->setValue(TRecovery::kIntervalKey, seconds);
  else
    settings->remove(TRecovery::kIntervalKey);
  settings->sync();
}

// Each test's window keeps its copies under a state folder of the test's own.
class RecoveryTest : public DocumentFixture {
 protected:
  RecoveryTest() : state_(qgetenv("XDG_STATE_HOME")) {
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(dir.path()).filePath("state")));
    Renew();
  }
  ~RecoveryTest() override { qputenv("XDG_STATE_HOME", state_); }
  // A window made anew, as a start of the program makes it.
  void Renew() {
    form.reset();
    form = std::make_unique<TSDIAppForm>(&dialogs);
    form->resize(1000, 800);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  TRecovery& Recovery() { return form->Recovery(); }

 private:
  QByteArray state_;

 protected:
  QString Copy() { return Recovery().CopyPath(); }
  QString NameFile() {
    QString path = Copy();
    return path.replace(path.size() - 4, 4, ".name");
  }
  QString LockFile() {
    QString path = Copy();
    return path.replace(path.size() - 4, 4, ".lock");
  }
};

TEST_F(RecoveryTest, ACopyIsWrittenWhileModifiedAndOnlyAfterAChange) {
  EXPECT_TRUE(Recovery().Folder().startsWith(StateFolder())) << Recovery().Folder().toStdString();
  EXPECT_TRUE(Recovery().Folder().endsWith("tavix/recovery"));
  EXPECT_FALSE(Recovery().WriteCopy()) << "an unchanged diagram needs no copy";
  EXPECT_FALSE(QFile::exists(Copy()));
  EXPECT_FALSE(QFile::exists(LockFile())) << "a run that wrote no copy leaves no trace";

  AddEntity("Customer");
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(EntitiesIn(Copy()), std::vector<std::string>{"Customer"});
  EXPECT_EQ(ReadBytes(NameFile()), "") << "an untitled diagram";
  EXPECT_TRUE(QFile::exists(LockFile()));
  EXPECT_FALSE(Recovery().WriteCopy()) << "nothing changed since the last copy";

  AddEntity("Order");
  EXPECT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(EntitiesIn(Copy()), (std::vector<std::string>{"Customer", "Order"}));
}

TEST_F(RecoveryTest, NeverOverTheDiagramsFileAndGoneAfterASave) {
  AddEntity("Customer");
  const std::string path = SavedAs("shop.ERD");
  EXPECT_FALSE(QFile::exists(Copy())) << "saved: nothing to recover";
  const std::string saved = Read(path);

  AddEntity("Order");
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(Read(path), saved) << "the diagram's own file is untouched";
  EXPECT_FALSE(Exists(PathOf("shop.BAK")));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shop.ERD"}) << "nothing written beside it";
  EXPECT_EQ(ReadBytes(NameFile()), path) << "the copy knows whose work it holds";

  form->Item("SaveItem")->trigger();
  EXPECT_FALSE(QFile::exists(Copy()));
  EXPECT_FALSE(QFile::exists(NameFile()));

  // New with No: the abandoned work needs no copy either.
  AddEntity("Invoice");
  ASSERT_TRUE(Recovery().WriteCopy());
  messages.answers = {Answer::No};
  form->Item("Newitem")->trigger();
  EXPECT_FALSE(QFile::exists(Copy()));
}

// A copy that cannot be written is said once in the window, not at every interval, and
// again only after a copy was written in between; a failed copy leaves the last one whole.
// (Made to fail by things in the way, which stop root too.)
TEST_F(RecoveryTest, ACopyThatCannotBeWrittenIsToldOnceUntilOneIsWritten) {
  const QString folder = Recovery().Folder();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
  QFile blocker(folder);  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::vector<std::string> told;
  Recovery().OnWriteFailed = [&](const std::string& message) { told.push_back(message); };

  AddEntity("Customer");
  EXPECT_FALSE(Recovery().WriteCopy());
  AddEntity("Order");
  EXPECT_FALSE(Recovery().WriteCopy());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "The recovery copy could not be written. Cannot make or lock the folder \"" +
                         folder.toStdString() + "\". Save the diagram to keep your work.");

  ASSERT_TRUE(QFile::remove(folder));
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(told.size(), 1u);
  ASSERT_TRUE(QFile::remove(Copy()));
  ASSERT_TRUE(QDir().mkdir(Copy()));  // a folder where the copy should be
  AddEntity("Invoice");
  EXPECT_FALSE(Recovery().WriteCopy());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[1].starts_with("The recovery copy could not be written. Cannot save \"")) << told[1];
  EXPECT_TRUE(told[1].ends_with(". Save the diagram to keep your work.")) << told[1];
  ASSERT_TRUE(QDir().rmdir(Copy()));
}

// The window says it in its status bar, where it does not stop the work under way.
TEST_F(RecoveryTest, TheWindowShowsAFailedCopyInItsStatusBar) {
  const QString folder = Recovery().Folder();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  AddEntity("Customer");
  EXPECT_FALSE(Recovery().WriteCopy());
  EXPECT_TRUE(form->StatusBar->text().startsWith("The recovery copy could not be written."))
      << form->StatusBar->text().toStdString();
  ASSERT_TRUE(QFile::remove(folder));
}

TEST_F(RecoveryTest, ACleanEndRemovesCopyAndLock) {
  AddEntity("Customer");
  ASSERT_TRUE(Recovery().WriteCopy());
  const QString copy = Copy();
  const QString lock = LockFile();
  messages.answers = {Answer::No};
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(QFile::exists(copy)) << "closed without saving: the user let the work go";
  form.reset();
  EXPECT_FALSE(QFile::exists(lock));
  form = std::make_unique<TSDIAppForm>(&dialogs);
  EXPECT_TRUE(TRecovery::Leftovers(TRecovery::DefaultFolder()).empty());
  EXPECT_TRUE(QDir(TRecovery::DefaultFolder()).entryList(QDir::Files).isEmpty());
}

// A folder another user can reach is never used: the copies could be read there, or a link
// put in a copy's place could make the next copy overwrite that user's choice of file. Run
// as root, the folder is given to another user (nobody, 65534); a folder open to other
// users' writing and a link in the folder's place need no second user.
struct TForeignFolder {
  const char* name;
  bool needsRoot;
  const char* cause;
  std::function<void(const QString& folder, const QString& elsewhere)> make;
};

constexpr uid_t kOtherUser = 65534;

void Own(const QString& path, uid_t user) {
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
}
void Mode(const QString& path, mode_t mode) {
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}
mode_t ModeOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st.st_mode;
}

TEST_F(RecoveryTest, AFolderOtherUsersCanReachIsNotUsed) {
  const TForeignFolder cases[] = {
      {"another user's folder", true, "it belongs to another user",
       [](const QString& folder, const QString&) {
         ASSERT_TRUE(QDir().mkdir(folder));
         Mode(folder, 0700);
         Own(folder, kOtherUser);
       }},
      {"a folder others may write to", false, "other users may write to it",
       [](const QString& folder, const QString&) {
         ASSERT_TRUE(QDir().mkdir(folder));
         Mode(folder, 0777);
       }},
      {"a link in the folder's place", false, "it is a link",
       [](const QString& folder, const QString& elsewhere) {
         ASSERT_TRUE(QDir().mkpath(elsewhere));
         Mode(elsewhere, 0700);
         ASSERT_TRUE(QFile::link(elsewhere, folder));
       }},
  };
  for (const TForeignFolder& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      std::printf("[ SKIPPED  ] %s: only root can give a folder to another user\n", c.name);
      continue;
    }
    Renew();
    const QString folder = Recovery().Folder();
    const QString elsewhere = QDir(dir.path()).filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    c.make(folder, elsewhere);
    if (HasFatalFailure()) return;
    // A copy left there, whose lock nobody holds, is not offered either.
    {
      TDrawingSurface planted;
      auto e = std::make_unique<TEntity>(&planted);
      e->SetEntityName("Planted");
      planted.AddEntity(std::move(e));
      const QString copy = QDir(folder).filePath("1-1-0.ERD");
      ASSERT_TRUE(SaveDiagramFile(planted, QFile::encodeName(copy).toStdString(), false).Ok());
      if (c.needsRoot) Own(copy, kOtherUser);
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(OfferRecovery(form->Document(), Recovery()));
    EXPECT_TRUE(messages.shown.empty());

    AddEntity("Customer");
    EXPECT_FALSE(Recovery().WriteCopy());
    EXPECT_EQ(form->StatusBar->text().toStdString(), "The recovery copy could not be written. The folder \"" +
                                                         folder.toStdString() + "\" is not used: " + c.cause +
                                                         ". Save the diagram to keep your work.");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << "nothing written there";
    if (c.needsRoot) {
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u) << "the other user's folder is left as it was";
    }
    // Said once, not at every copy.
    form->StatusBar->clear();
    AddEntity("Order");
    EXPECT_FALSE(Recovery().WriteCopy());
    EXPECT_TRUE(form->StatusBar->text().isEmpty()) << form->StatusBar->text().toStdString();

    messages.answers = {Answer::No};
    form.reset();
    QFile::remove(folder);  // the link
    QDir(folder).removeRecursively();
    QDir(elsewhere).removeRecursively();
  }
}

// Links put in the folder where this run's copy and its name file go are replaced, never
// written through, and what is written there only the user can read.
TEST_F(RecoveryTest, ALinkWhereACopyGoesIsReplacedNotFollowed) {
  const QString folder = Recovery().Folder();
  ASSERT_TRUE(QDir().mkpath(folder));
  Mode(folder, 0700);
  const QString victim = QDir(dir.path()).filePath("important.txt");
  const QString victimName = QDir(dir.path()).filePath("notes.txt");
  for (const QString& file : {victim, victimName}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me\n");
    f.close();
    Mode(file, 0644);
    if (::geteuid() == 0) Own(file, kOtherUser);
  }
  ASSERT_TRUE(QFile::link(victim, Copy()));
  ASSERT_TRUE(QFile::link(victimName, NameFile()));

  AddEntity("Customer");
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(ReadBytes(victim), "keep me\n");
  EXPECT_EQ(ReadBytes(victimName), "keep me\n");
  for (const QString& written : {Copy(), NameFile()}) {
    EXPECT_TRUE(S_ISREG(ModeOf(written))) << written.toStdString() << " is a file of its own";
    EXPECT_EQ(ModeOf(written) & 07777, 0600u) << written.toStdString();
  }
  EXPECT_EQ(EntitiesIn(Copy()), std::vector<std::string>{"Customer"});
  EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
}

// A folder of the user's own that others could read is made private before the first copy.
TEST_F(RecoveryTest, TheUsersOwnFolderIsMadePrivate) {
  const QString folder = Recovery().Folder();
  ASSERT_TRUE(QDir().mkpath(folder));
  Mode(folder, 0755);
  AddEntity("Customer");
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
  EXPECT_EQ(ModeOf(Copy()) & 07777, 0600u);
}

// The interval comes from the settings file under XDG_CONFIG_HOME, in seconds.
TEST(RecoverySettings, TheIntervalIsASetting) {
  const struct {
    QVariant seconds;
    int ms;
  } rows[] = {{QVariant(), 120000}, {30, 30000}, {0, 0}, {-5, 0}, {"soon", 120000}};
  for (const auto& row : rows) {
    SetInterval(row.seconds);
    EXPECT_EQ(TRecovery::IntervalSetting(), row.ms) << row.seconds.toString().toStdString();
  }
  SetInterval(QVariant());
  EXPECT_TRUE(SettingsFile().endsWith("tavix/tavix.conf"));
}

TEST_F(RecoveryTest, TheTimerWritesTheCopy) {
  SetInterval(1);
  Renew();  // a window made now takes the setting
  SetInterval(QVariant());
  EXPECT_EQ(Recovery().IntervalMs(), 1000);
  PlaceEntity({100, 100});
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Copy()); }, 5000));
}

// With the default interval of two minutes, the copy follows the work once it rests: a
// short quiet after the last change writes it (a kill then loses seconds, not minutes).
// An interval of 0 still turns the copies off.
TEST_F(RecoveryTest, TheCopyIsWrittenWhenTheDiagramIsIdle) {
  EXPECT_EQ(Recovery().IntervalMs(), 120000);
  EXPECT_EQ(Recovery().IdleDelayMs(), TRecovery::kIdleDelayMs);
  Recovery().SetIdleDelayMs(50);
  AddEntity("Customer");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Copy()); }, 5000));
  EXPECT_EQ(EntitiesIn(Copy()), std::vector<std::string>{"Customer"});
  AddEntity("Order");
  EXPECT_TRUE(QTest::qWaitFor([&] { return EntitiesIn(Copy()).size() == 2; }, 5000));

  SetInterval(0);
  Renew();
  SetInterval(QVariant());
  Recovery().SetIdleDelayMs(1);
  AddEntity("Invoice");
  QTest::qWait(200);
  EXPECT_FALSE(QFile::exists(Copy())) << "copies are off";
}

// A copy whose run lives is that run's own: it is not offered.
TEST_F(RecoveryTest, ACopyOfALivingRunIsNotOffered) {
  AddEntity("Customer");
  ASSERT_TRUE(Recovery().WriteCopy());
  EXPECT_TRUE(TRecovery::Leftovers(Recovery().Folder()).empty());
  TSDIAppForm second(&dialogs);
  EXPECT_FALSE(OfferRecovery(second.Document(), second.Recovery()));
  EXPECT_TRUE(messages.shown.empty());
}

// The child run: saves a diagram, changes it, waits for its copy and says so, then waits to
// be killed.
class KilledRunTest : public RecoveryTest {
 protected:
  // Starts this test program as the child and kills it once its copy is written.
  void RunAndKill() {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--recovery-child", dir.path()});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's copies go where this test looks: the same XDG_STATE_HOME.
    child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    SetInterval(1);
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("ready\n") && child.waitForReadyRead(20000)) said += child.readAllStandardOutput();
    SetInterval(QVariant());
    ASSERT_TRUE(said.contains("ready\n")) << said.toStdString();
    child.kill();  // SIGKILL: nothing of the child's own ending runs
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  }
  std::string Original() const { return PathOf("shop.ERD"); }
};

TEST_F(KilledRunTest, TheNextStartOffersTheCopyAndYesOpensIt) {
  RunAndKill();
  const auto leftovers = TRecovery::Leftovers(form->Recovery().Folder());
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_EQ(leftovers[0].original.toStdString(), Original());
  EXPECT_EQ(EntitiesIn(QString::fromStdString(Original())), std::vector<std::string>{"Customer"})
      << "the killed run's file holds only what it saved";

  messages.answers = {Answer::Yes};
  EXPECT_TRUE(OfferRecovery(form->Document(), form->Recovery()));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, TRecordingMessageService::Kind::Question);
  EXPECT_NE(messages.shown[0].text.find("\"shop.ERD\""), std::string::npos) << messages.shown[0].text;
  ASSERT_EQ(Surface().Entities.Count(), 2u);
  EXPECT_EQ(Surface().Entities.Text(1), "Order");
  EXPECT_EQ(form->FileName(), Original()) << "Save writes the work back to its file";
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(form->isWindowModified());
  EXPECT_FALSE(QFile::exists(leftovers[0].copy)) << "the left copy goes";
  EXPECT_TRUE(QFile::exists(form->Recovery().CopyPath())) << "this run's copy holds the work now";
  EXPECT_TRUE(TRecovery::Leftovers(form->Recovery().Folder()).empty());

  // Undone back to the copy as it opened, the diagram is still not its file.
  const std::size_t domains = Surface().Domains.Count();
  form->Item("AddDomainItem")->trigger();
  ASSERT_EQ(Surface().Domains.Count(), domains + 1);
  form->Item("UndoItem")->trigger();
  EXPECT_EQ(Surface().Domains.Count(), domains);
  EXPECT_TRUE(form->Document().Modified());
  EXPECT_TRUE(form->isWindowModified());

  form->Item("SaveItem")->trigger();
  EXPECT_EQ(EntitiesIn(QString::fromStdString(Original())), (std::vector<std::string>{"Customer", "Order"}));
}

TEST_F(KilledRunTest, NoDeletesTheCopyAndCancelKeepsIt) {
  RunAndKill();
  const QString folder = form->Recovery().Folder();
  messages.answers = {Answer::Cancel};
  EXPECT_FALSE(OfferRecovery(form->Document(), form->Recovery()));
  EXPECT_EQ(Surface().Entities.Count(), 0u);
  ASSERT_EQ(TRecovery::Leftovers(folder).size(), 1u) << "kept for the next start";

  messages.answers = {Answer::No};
  EXPECT_FALSE(OfferRecovery(form->Document(), form->Recovery()));
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(TRecovery::Leftovers(folder).empty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "copy, name and lock are gone";
  EXPECT_FALSE(form->Document().Modified());
}

}  // namespace

// The child's part (see KilledRunTest): runs in its own process, from main.
int RecoveryChild(const char* folder) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TScriptedDialogs dialogs;
  TSDIAppForm form(&dialogs);
  form.show();
  const QString original = QDir(QString::fromLocal8Bit(folder)).filePath("shop.ERD");
  auto place = [&](const char* name, QPoint at) {
    QTest::mouseClick(form.Button("EntityBtn"), Qt::LeftButton);
    QTest::mouseClick(&form.SurfaceWidget(), Qt::LeftButton, Qt::NoModifier, at);
    form.Surface().RenameEntity(static_cast<std::ptrdiff_t>(form.Surface().Entities.Count()) - 1, name);
  };
  place("Customer", {100, 100});
  dialogs.saves.push_back(original.toStdString());
  form.SaveAsItemClick();
  place("Order", {300, 100});
  if (!QTest::qWaitFor([&] { return QFile::exists(form.Recovery().CopyPath()); }, 10000)) return 1;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  QTest::qWait(60000);
  return 2;
}

}  // namespace tavix::test
