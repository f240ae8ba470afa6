/*
 * Checks how a diagram is saved to disk and read back. Most tests set up the fixture's surface,
 * call Save on model.ERD in a fresh folder, and compare the file and its backup with known text or
 * with Write(). Runs that must succeed, or fail for a real cause, use the real file system; the
 * order of steps and the failure of a chosen one are tested through FailingFileSystem, which logs
 * the changes it made. Counting the files in the folder shows whether a temporary file was left
 * behind.
 */
#include <functional>

#include "SaveFixture.h"

namespace tavix::test {
namespace {

TEST(BackupName, ReplacesTheExtensionOrAppends) {
  EXPECT_EQ(BackupFileName("/a/model.ERD"), "/a/model.BAK");
  // Only the last extension goes, so model.v2.erd keeps its .v2. The next two cases have a dot in
  // a folder name, which must not be taken for an extension, with either kind of slash.
  EXPECT_EQ(BackupFileName("/a/model.v2.erd"), "/a/model.v2.BAK");
  EXPECT_EQ(BackupFileName("/a.dir/model"), "/a.dir/model.BAK");
  EXPECT_EQ(BackupFileName("C:\\x.y\\model"), "C:\\x.y\\model.BAK");
  EXPECT_EQ(BackupFileName("model"), "model.BAK");
}

TEST_F(SafeSaveTest, SaveTurnsTheOldFileIntoTheBackupReplacingAnOlderOne) {
  Put(file_, "previous");
  Put(backup_, "older");
  const TResult result = Save(RealFileSystem());
  ASSERT_TRUE(result.Ok()) << result.Message();
  EXPECT_EQ(Slurp(file_), Write());
  EXPECT_EQ(Slurp(backup_), "previous");
  // Just the file and its backup: the temporary copies must be gone after a successful save.
  EXPECT_EQ(FilesInFolder(), 2u);
}

// The new content is written first, the old file becomes the backup, then the new file
// takes its place, and only then is the folder synced, so that both renames are durable.
TEST_F(SafeSaveTest, SaveRenamesTheBackupThenTheNewFileThenSyncsTheFolder) {
  Put(file_, "previous");
  Put(backup_, "older");
  FailingFileSystem files;
  ASSERT_TRUE(Save(files).Ok());
  ASSERT_FALSE(files.calls.empty());
  const std::string first = files.calls.front();
  ASSERT_TRUE(first.starts_with("write ")) << first;
  // "write " is six characters long, so the rest of the entry is the temporary path.
  const std::string temp = first.substr(6);
  // The temporary file has to lie in the target's own folder, since a rename cannot move a file to
  // another file system.
  EXPECT_EQ(fs::path(temp).parent_path(), dir_);
  std::vector<std::string> renamesAndSyncs;
  for (const std::string& call : files.calls)
    if (call.starts_with("rename ") || call.starts_with("sync ")) renamesAndSyncs.push_back(call);
  ASSERT_EQ(renamesAndSyncs.size(), 3u) << ::testing::PrintToString(files.calls);
  // Only the target is compared, because the copy that becomes the backup has a generated name
  // this test does not know.
  EXPECT_TRUE(renamesAndSyncs[0].starts_with("rename ") &&
              renamesAndSyncs[0].ends_with(" " + backup_.string()))
      << renamesAndSyncs[0];
  EXPECT_EQ(renamesAndSyncs[1], "rename " + temp + " " + file_.string());
  EXPECT_EQ(renamesAndSyncs[2], "sync " + file_.string());
  // The sync has to be the very last entry, so removing a temporary copy must also come before it.
  EXPECT_EQ(files.calls.back(), renamesAndSyncs[2]) << "a change after the folder was synced";
}

// Two ways to get no backup: the caller asks for none although a file exists, or asks for one when
// there is no file yet to copy.
TEST_F(SafeSaveTest, SaveAsAndAFirstSaveMakeNoBackup) {
  Put(file_, "previous");
  ASSERT_TRUE(Save(RealFileSystem(), false).Ok());
  EXPECT_FALSE(fs::exists(backup_));
  fs::remove(file_);
  ASSERT_TRUE(Save(RealFileSystem(), true).Ok());
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_EQ(Slurp(file_), Write());
}

TEST_F(SafeSaveTest, EveryFailingStepLeavesFileAndBackupAsTheyWere) {
  const std::string backup = "the backup \"" + backup_.string() + "\": ";
  // The prefix tells the user which file the trouble is with. It is empty when the new content
  // itself cannot be written or renamed; the three backup steps name the backup, as in: Cannot
  // save "model.ERD": cannot write the backup "model.BAK": No space left on device.
  const struct {
    Step step;
    const char* cause;
    std::string prefix;
  } cases[] = {
      {Step::WriteTemp, "No space left on device", ""},
      {Step::WriteTemp, "Permission denied", ""},
      {Step::WriteBackupCopy, "No space left on device", "cannot write " + backup},
      {Step::KeepOldBackup, "No space left on device", "cannot keep " + backup},
      {Step::RenameBackup, "Permission denied", "cannot make " + backup},
      {Step::RenameIntoPlace, "Device or resource busy", ""},
  };
  for (const auto& c : cases) {
    Put(file_, "previous");
    Put(backup_, "older");
    // The surface is not reset between rounds, so this zooms further each time; the expected zoom
    // and position are therefore taken after it. A zoom other than 100% would show a save that
    // rescales the diagram and fails before scaling it back.
    surface.ZoomBy(5, 4);
    const double zoom = surface.Zoom;
    const int left = surface.Entities.Object(0)->Left();
    FailingFileSystem files;
    files.fail = c.step;
    files.cause = c.cause;
    const TResult result = Save(files);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Message(), "Cannot save \"" + file_.string() + "\": " + c.prefix + c.cause + ".");
    EXPECT_EQ(Slurp(file_), "previous") << c.cause;
    EXPECT_EQ(Slurp(backup_), "older") << c.cause;
    EXPECT_EQ(FilesInFolder(), 2u) << "temporary files left behind";
    EXPECT_DOUBLE_EQ(surface.Zoom, zoom);
    EXPECT_EQ(surface.Entities.Object(0)->Left(), left);
  }
}

// RestoreBackup fails the second and third renames: the backup has been replaced, the new file
// cannot take its place, and the older backup cannot be put back. Its content then exists only
// under a temporary name, so that file must stay and the message must name it.
TEST_F(SafeSaveTest, AnOldBackupThatCannotBePutBackIsKeptAndNamed) {
  Put(file_, "previous");
  Put(backup_, "older");
  FailingFileSystem files;
  files.fail = Step::RestoreBackup;
  const TResult result = Save(files);
  EXPECT_FALSE(result.Ok());
  EXPECT_TRUE(result.Message().starts_with("Cannot save \"" + file_.string() +
                                           "\": No space left on device; the previous backup is kept as \""))
      << result.Message();
  EXPECT_EQ(Slurp(file_), "previous");
  bool kept = false;
  // The kept file's name is generated, so it is found by its content, and the message must contain
  // that same path.
  for (const auto& entry : fs::directory_iterator(dir_))
    kept = kept || (Slurp(entry.path()) == "older" &&
                    result.Message().find(entry.path().string()) != std::string::npos);
  EXPECT_TRUE(kept);
}

// The sync comes after both renames, so this failure is too late to prevent the change. The test
// asks only that the result is a failure that carries the cause.
TEST_F(SafeSaveTest, UnsyncedFolderIsReported) {
  FailingFileSystem files;
  files.fail = Step::SyncFolder;
  files.cause = "Input/output error";
  const TResult result = Save(files);
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.Message().find("Input/output error"), std::string::npos);
}

TEST_F(SafeSaveTest, RealFailureNamesTheFileAndTheCause) {
  const std::string missing = (dir_ / "no-such-folder" / "x.ERD").string();
  // Called without a file system or clock of the test's own, so the message carries the text the
  // system gives for a missing folder.
  const TResult result = SaveDiagramFile(surface, missing, true);
  EXPECT_FALSE(result.Ok());
  EXPECT_EQ(result.Message(), "Cannot save \"" + missing + "\": No such file or directory.");
}

TEST_F(SafeSaveTest, ReadingAFileBackAndTheReadOutcomes) {
  ASSERT_TRUE(Save(RealFileSystem()).Ok());
  auto s = FreshSurface();
  EXPECT_EQ(ReadDiagramFile(*s, file_.string()).Value(), TReadOutcome::Read);
  EXPECT_EQ(s->Entities.Text(0), "Customer");

  const TReadResult missing = ReadDiagramFile(*s, (dir_ / "none.ERD").string());
  EXPECT_EQ(missing.Value(), TReadOutcome::CannotOpen);
  EXPECT_EQ(missing.Message(),
            "Cannot open \"" + (dir_ / "none.ERD").string() + "\": No such file or directory.");
  EXPECT_EQ(ReadDiagramFile(*s, dir_.string()).Value(), TReadOutcome::CannotOpen);
  // Reading /dev/zero would never reach an end, so it has to be refused for its type before its
  // content is read.
  EXPECT_EQ(ReadDiagramFile(*s, "/dev/zero").Message(), "Cannot open \"/dev/zero\": not a regular file.");

  Put(file_, "hello\r\n");
  const TReadResult other = ReadDiagramFile(*s, file_.string());
  EXPECT_EQ(other.Value(), TReadOutcome::NotADiagram);
  EXPECT_EQ(other.Message(), "Input file is not a TAVIX diagram. Please select another file.");
  // The first line is accepted as a diagram's, so a later fault counts as Corrupted and not as
  // NotADiagram. The second line is the diagram's name, which the surface keeps.
  Put(file_, "V1.01-KT\r\nx\r\n\r\n1.0\r\nwide\r\n");
  const TReadResult corrupted = ReadDiagramFile(*s, file_.string());
  EXPECT_EQ(corrupted.Value(), TReadOutcome::Corrupted);
  EXPECT_EQ(corrupted.Message(), "Input file is corrupted. Please save the diagram content to another file.");
  EXPECT_EQ(s->DiagramName, "x") << "what was read before the fault stays";
  EXPECT_TRUE(messages.shown.empty()) << "the reader shows nothing itself";
}

// A save works out the 100% numbers without zooming the diagram there and back, which
// moved boxes, labels and route points by a pixel of rounding on every save.
TEST_F(SafeSaveTest, SavingAtAnyZoomLeavesTheDiagramWhereItWas) {
  // The file's edge is 102 divided by the zoom in the label: 102 / 1.25 = 81.6, held as 82; 102 /
  // 1.5 = 68; 102 / 0.75 = 136. Two steps of 5/4 count as 150%, not as the plain product of
  // 156.25%, which would give 65.
  const struct {
    const char* zoom;
    std::vector<std::pair<int, int>> steps;
    int fileEdge;  // where the file holds an edge at 102 on the zoomed surface
  } cases[] = {
      {"125%", {{5, 4}}, 82},
      {"150%", {{3, 2}}, 68},
      {"75%", {{4, 5}}, 136},
      {"150% by two steps", {{5, 4}, {5, 4}}, 68},
  };
  for (const auto& c : cases) {
    surface.Clear();
    surface.Zoom = 1.0;
    surface.SetSize(768, 960);
    for (const auto& [n, d] : c.steps) surface.ZoomBy(n, d);
    // Objects are placed after zooming, so 102 is a position on the zoomed surface.
    TEntity* a = Entity("A", 102, 102);
    Key(a, "Id");
    TEntity* b = Entity("B", 102, 300);
    TRelation* r = Relate(a, b);
    // 101 does not divide evenly: at 150% it is 67.33, and going to 67 and back gives 100.5, so a
    // round trip could move the point.
    r->RoutePoint1 = {101, 101};
    r->RoutePoint2 = {101, 201};
    r->RoutePoint3 = {101, 301};
    Label("note", 102, 102);
    // Captures by reference and reads the live objects, so calling it before and after the saves
    // gives two comparable snapshots.
    const auto state = [&] {
      std::vector<int> v{surface.Width(), surface.Height()};
      for (const TGraphicControl* control :
           {static_cast<TGraphicControl*>(a), static_cast<TGraphicControl*>(b),
            static_cast<TGraphicControl*>(surface.Labels.Object(0))})
        v.insert(v.end(), {control->Left(), control->Top()});
      for (const TSmallPoint& p : {r->RoutePoint1, r->RoutePoint2, r->RoutePoint3})
        v.insert(v.end(), {p.X, p.Y});
      return v;
    };
    const std::vector<int> before = state();
    const double zoom = surface.Zoom;
    ASSERT_TRUE(Save(RealFileSystem()).Ok()) << c.zoom;
    const std::string first = Slurp(file_);
    // Two more saves, since a rounding error may only show once it adds up. The fixture's save
    // time is fixed, so the files can be compared byte for byte.
    for (int save = 0; save < 2; ++save) ASSERT_TRUE(Save(RealFileSystem()).Ok()) << c.zoom;
    EXPECT_EQ(Slurp(file_), first) << c.zoom;
    EXPECT_EQ(state(), before) << c.zoom;
    EXPECT_DOUBLE_EQ(surface.Zoom, zoom) << c.zoom;

    auto read = FreshSurface();
    ASSERT_EQ(ReadDiagramFile(*read, file_.string()).Value(), TReadOutcome::Read) << c.zoom;
    const TEntity* ra = read->Entities.Object(0);
    EXPECT_EQ(std::make_pair(ra->Left(), ra->Top()), std::make_pair(c.fileEdge, c.fileEdge)) << c.zoom;
    EXPECT_EQ(read->Labels.Object(0)->Left(), c.fileEdge) << c.zoom;
  }
}

// Merging a file into a diagram that holds its names (here: the file itself) adds a twin
// of every entity, with the same keys and copies, and no more.
TEST_F(SafeSaveTest, MergingAFileIntoItselfDoublesItExactly) {
  surface.Clear();
  TEntity* customer = Entity("Customer", 10, 10);
  Key(customer, "Id");
  NonKey(customer, "Name");
  TEntity* order = Entity("Order", 200, 10);
  Key(order, "No");
  TEntity* line = Entity("Line", 400, 10);
  Key(line, "LineNo");
  Relate(customer, order);
  // This relation puts the copy of Order's key into Line's primary key, so the merge has to carry
  // over a copied key attribute too.
  Relate(order, line)->SetRelateToPrimaryKey(true);
  ASSERT_TRUE(Save(RealFileSystem(), false).Ok());
  const std::string once = Slurp(file_);

  auto merged = FreshSurface();
  ASSERT_EQ(ReadDiagramFile(*merged, file_.string()).Value(), TReadOutcome::Read);
  // Drops what the first read may have shown; only the merge's messages are checked below.
  messages.shown.clear();
  ASSERT_EQ(ReadDiagramFile(*merged, file_.string()).Value(), TReadOutcome::Read);
  for (const std::string& text : messages.Texts()) EXPECT_TRUE(text.starts_with("Duplicate ")) << text;
  ASSERT_EQ(merged->Entities.Count(), 6u);
  ASSERT_EQ(merged->Relations.Count(), 4u);
  // The second read appends its entities in file order, so the twin of entity i stands at i + 3.
  for (std::ptrdiff_t i = 0; i < 3; ++i) {
    const TEntity* first = merged->Entities.Object(i);
    const TEntity* twin = merged->Entities.Object(i + 3);
    EXPECT_EQ(Names(twin->PrimaryKey()), Names(first->PrimaryKey())) << first->EntityName();
    EXPECT_EQ(Names(twin->Attributes()), Names(first->Attributes())) << first->EntityName();
  }
  // Relations 2 and 3 came with the second read. They must join the twins, at index 3 and up, and
  // not the originals of the same name.
  for (std::ptrdiff_t i = 2; i < 4; ++i) {
    const TRelation* r = merged->Relations.Object(i);
    EXPECT_GE(merged->Entities.IndexOfObject(r->Parent), 3);
    EXPECT_GE(merged->Entities.IndexOfObject(r->Child), 3);
  }
  const fs::path out = dir_ / "merged.ERD";
  ASSERT_TRUE(SaveDiagramFile(*merged, out.string(), false).Ok());
  // Keys or copies multiplied by the merge would push the file past twice its size; the 200 bytes
  // are slack.
  EXPECT_LT(fs::file_size(out), 2 * once.size() + 200);
}

// The file holds 16-bit numbers: a diagram with one past them is refused before anything is
// written, instead of writing a file its reader refuses.
TEST_F(SafeSaveTest, NumbersTheReaderCannotTakeAreRefusedBeforeWriting) {
  const std::string range =
      ", outside the numbers a diagram file holds (-32768 to 32767); nothing was written.";
  const struct {
    const char* what;
    std::function<void(TDrawingSurface&)> build;
    std::string cause;
  } cases[] = {
      {"tall page", [](TDrawingSurface& s) { s.SetSize(768, 45700); },
       "the diagram's width or height is 45700"},
      {"box far right", [](TDrawingSurface& s) { s.Entities.Object(0)->SetBounds(40000, 10, 80, 50); },
       "a position or count of entity \"Customer\" is 40000"},
      {"box far right at 50%",
       [](TDrawingSurface& s) {
         s.SetSize(400, 400);
         for (int i = 0; i < 3; ++i) s.ZoomBy(4, 5);
         // 20000 fits in 16 bits on the surface, but at 50% it stands for 40000 in the file, so
         // the check has to look at the unzoomed number.
         s.Entities.Object(0)->SetBounds(20000, 10, 80, 50);
       },
       "a position or count of entity \"Customer\" is 40000"},
      {"label far up", [this](TDrawingSurface&) { Label("note", 10, -40000); },
       "the position of label \"Label1\" is -40000"},
      {"long description",
       [this](TDrawingSurface&) { Domain("Money", "Decimal(10,2)")->Description.resize(32768); },
       "the description line count of domain \"Money\" is 32768"},
      {"many entities",
       [this](TDrawingSurface& s) {
         while (s.Entities.Count() < 32768) Entity("", 0, 0);
       },
       "the entity count is 32768"},
  };
  for (const auto& c : cases) {
    surface.Clear();
    surface.Zoom = 1.0;
    surface.SetSize(768, 960);
    // Added before the case is built, because some builders change Object(0) and the expected
    // messages name Customer.
    Entity("Customer", 16, 24);
    c.build(surface);
    Put(file_, "previous");
    Put(backup_, "older");
    const TResult result = Save(RealFileSystem());
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_EQ(result.Message(), "Cannot save \"" + file_.string() + "\": " + c.cause + range) << c.what;
    EXPECT_EQ(Slurp(file_), "previous") << c.what;
    EXPECT_EQ(Slurp(backup_), "older") << c.what;
    EXPECT_EQ(FilesInFolder(), 2u) << c.what;
  }
}

// The saved file is a new one renamed over the old, so the permissions have to be carried over.
// Owner read and write plus group read (0640) differs from the usual 0600 and 0644 of new files,
// so a default would not pass.
TEST_F(SafeSaveTest, SavedFileKeepsThePermissionsOfTheOneItReplaces) {
  Put(file_, "previous");
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Save(RealFileSystem()).Ok());
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace tavix::test
