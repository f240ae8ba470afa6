/*
 * Checks the command line program from outside: tests run it through the shell in a temporary
 * folder and look at its exit status, its two output streams and the files it leaves. The fixture
 * writes two sample diagrams before each test and removes the folder afterwards; the test then
 * calls Cli, or CliOnFullDisk for failing writes, and reads results with Slurp. Both helpers reuse
 * fixed capture files in that folder, so a CliRun holds copies and a listing of the folder shows
 * those files too. Status 0 stands for success, 1 for a failed job and 2 for a usage error.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "diagramfile/ErFile.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so two missing files would
// compare equal.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is written out before
// a command reads it.
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Splits at \n and keeps the \r of a CRLF line. A final newline adds no empty line: "a\nb\n" gives
// two lines and empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Line 4 holds the time of saving.
std::string WithoutTime(std::string text) {
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) at = text.find("\r\n", at) + 2;
  // The line end stays, so the lines after it keep their numbers and two texts can be compared
  // line by line.
  return text.erase(at, text.find("\r\n", at) - at);
}

struct CliRun {
  // Stays -1 when no normal exit status could be had.
  int status = -1;
  std::string out;
  // Standard error by lines, because the tests check how many messages there are as well as their
  // words.
  std::vector<std::string> err;
};

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    // mkdtemp writes the folder's real name over the six X's, so this has to be a writable array.
    char pattern[] = "/tmp/tavix-cli-XXXXXX";
    dir_ = mkdtemp(pattern);
    // A separate void function does the writing because ASSERT_TRUE returns from the function it
    // stands in, which does not compile in a constructor.
    WriteSample("base.ERD", {"Customer", "Order"});
    // Shares the name Customer with base.ERD, which gives merge a clash.
    WriteSample("other.ERD", {"Customer", "Invoice"});
  }
  ~CliTest() override { fs::remove_all(dir_); }

  fs::path At(const std::string& name) const { return dir_ / name; }

  // Two-entity diagram: each has a key; a relation from the first to the second.
  void WriteSample(const std::string& name, const std::vector<std::string>& entities, int dx = 0, int dy = 0) {
    // Declared before the surface, so it is destroyed after the surface that points at it.
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    s.SetSize(400, 300);
    s.DiagramName = name;
    std::vector<TEntity*> made;
    for (const auto& n : entities) {
      auto e = std::make_unique<TEntity>(&s);
      e->SetEntityName(n);
      // The first two boxes start at x 20 and 220; with dx 40 they start at 60 and 260.
      e->SetBounds(dx + 20 + 200 * static_cast<int>(made.size()), dy + 40, 0, 0);
      TEntity* added = s.AddEntity(std::move(e));
      added->InsertKeyAttribute(0, n + "No");
      made.push_back(added);
    }
    auto r = std::make_unique<TRelation>(&s);
    // Needs at least two names; further ones become entities without a relation.
    r->Parent = made[0];
    r->Child = made[1];
    r->Cardinality = TCardinality::ZeroOrMore;
    s.AddRelation(std::move(r))->SetDetached(false);
    ASSERT_TRUE(SaveDiagramFile(s, At(name).string(), false).Ok());
  }

  // The shell splits args into words, so a test case can hold a whole command line. Each call
  // overwrites the captured output of the one before.
  CliRun Cli(const std::string& args) const {
    const std::string out = (dir_ / "stdout").string();
    const std::string err = (dir_ / "stderr").string();
    const std::string command =
        "cd '" + dir_.string() + "' && '" TAVIX_CLI "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(out);
    run.err = SplitLines(Slurp(err));
    return run;
  }

  // Runs with the size of any file the program writes limited to nothing, as on a full
  // disk: every write to a regular file fails with "File too large". Standard error goes
  // through a pipe to a program without the limit.
  CliRun CliOnFullDisk(const std::string& args) const {
    const std::string status = (dir_ / "status").string();
    const std::string err = (dir_ / "stderr").string();
    // The signal is ignored because going over the limit would otherwise kill the program; an
    // ignored signal stays ignored across exec, so the write returns an error instead. The limit
    // is set inside the parentheses, so echo, outside them, can still write the status file. 2>&1
    // comes before >/dev/null so that standard error takes the pipe and standard output alone is
    // thrown away.
    const std::string command = "cd '" + dir_.string() +
                                "' && { (trap '' XFSZ; ulimit -f 0; exec '" TAVIX_CLI "' " + args +
                                " 2>&1 >/dev/null); echo $? >'" + status + "'; } | cat >'" + err + "'";
    CliRun run;
    // The pipeline's status is that of cat, not of the program; a failure here leaves the status
    // at -1.
    if (std::system(command.c_str()) != 0) return run;
    // stoi stops at the newline that echo adds: "1\n" gives 1.
    run.status = std::stoi(Slurp(status));
    run.err = SplitLines(Slurp(err));
    return run;
  }

  std::set<std::string> FilesInFolder() const {
    std::set<std::string> names;
    // Takes the folder's own entries and does not go into subfolders. The set sorts them, so two
    // listings compare whatever order the system returns.
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

TEST_F(CliTest, HelpAndVersion) {
  for (const std::string asked : {"--help", "-h"}) {
    const CliRun help = Cli(asked);
    EXPECT_EQ(help.status, 0) << asked;
    EXPECT_TRUE(help.out.starts_with("usage: tavix-cli COMMAND")) << help.out;
    EXPECT_NE(help.out.find("  tavix-cli ddl IN.ERD --target NAME OUT.SQL"), std::string::npos);
    EXPECT_TRUE(help.err.empty()) << asked;
  }
  const CliRun version = Cli("--version");
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, newline included; TAVIX_VERSION is a string literal that the
  // compiler joins to its neighbours.
  EXPECT_EQ(version.out, "tavix-cli " TAVIX_VERSION "\n");
  EXPECT_TRUE(version.err.empty());
}

// Help after a command, wherever it stands, prints that command's usage and runs nothing.
TEST_F(CliTest, HelpAfterACommandPrintsItsUsageOnly) {
  // Arguments that would otherwise be refused, such as too few file names or the unknown --bogus,
  // must not stop the help. Each synopsis is a prefix, as the usage goes on after it.
  const struct {
    const char* args;
    const char* synopsis;
  } cases[] = {
      {"render --help", "usage: tavix-cli render IN.ERD OUT [--mode "},
      {"render base.ERD x.png -h", "usage: tavix-cli render IN.ERD OUT [--mode "},
      {"resave base.ERD x.ERD --zoom-in 1 --help", "usage: tavix-cli resave IN.ERD OUT.ERD"},
      {"merge -h", "usage: tavix-cli merge BASE.ERD OTHER.ERD OUT.ERD"},
      {"report --bogus --help", "usage: tavix-cli report IN.ERD OUT.TXT [--table-name]"},
      {"ddl --help base.ERD", "usage: tavix-cli ddl IN.ERD --target NAME OUT.SQL"},
      {"build -h", "usage: tavix-cli build IN.ERD DATABASE"},
      {"check -h", "usage: tavix-cli check IN.ERD"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 0) << c.args;
    EXPECT_TRUE(run.out.starts_with(c.synopsis)) << c.args << ": " << run.out;
    // Only the one command: no other command's line.
    EXPECT_EQ(run.out.find("tavix-cli print "), std::string::npos) << c.args;
    EXPECT_NE(run.out.find("--name=VALUE"), std::string::npos) << c.args;
    EXPECT_TRUE(run.err.empty()) << c.args;
    // The outputs that two of the cases name; either file would mean that the command had run.
    EXPECT_FALSE(fs::exists(At("x.png")) || fs::exists(At("x.ERD"))) << c.args;
  }
  // After "--" it is a file name.
  const CliRun run = Cli("check -- --help");
  // Status 1, not 2: the command line is valid, but the folder holds no file called --help.
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.empty());
}

// A usage error is one line saying what is wrong and one pointing at the command's help;
// the whole usage text would bury the line that matters.
TEST_F(CliTest, UsageErrorsSayWhatIsWrongAndWhereHelpIs) {
  // fault is the start of the first line; pointer is the command named in the second, plain
  // tavix-cli when no command was recognised. The cases include the edges: 0 and 9 lie just
  // outside the scale range of 1 to 8, and --zoom-in without a value is told apart from --zoom-in=
  // with an empty one.
  const struct {
    const char* args;
    const char* fault;
    const char* pointer;
  } cases[] = {
      {"", "no command given", "tavix-cli"},
      {"bogus", "unknown command \"bogus\"", "tavix-cli"},
      {"resave base.ERD", "expected 2 file names, got 1", "tavix-cli resave"},
      {"resave a b c", "expected 2 file names, got 3", "tavix-cli resave"},
      {"merge a b", "expected 3 file names, got 2", "tavix-cli merge"},
      {"resave base.ERD x.ERD --zoom-in", "--zoom-in needs a value", "tavix-cli resave"},
      {"resave base.ERD x.ERD --zoom-in two", "--zoom-in needs a whole number, not \"two\"",
       "tavix-cli resave"},
      {"resave base.ERD x.ERD --zoom-in=", "--zoom-in needs a whole number, not \"\"", "tavix-cli resave"},
      {"resave base.ERD x.ERD --speed 3", "unknown option --speed", "tavix-cli resave"},
      {"resave base.ERD x.ERD --speed=3", "unknown option --speed", "tavix-cli resave"},
      {"render base.ERD x.png --mode pretty", "unknown mode \"pretty\" (name, keys, attributes or schema)",
       "tavix-cli render"},
      {"render base.ERD x.png --scale 0", "--scale needs a whole number from 1 to 8, not \"0\"",
       "tavix-cli render"},
      {"render base.ERD x.png --scale 9", "--scale needs a whole number from 1 to 8, not \"9\"",
       "tavix-cli render"},
      {"render base.ERD x.png --scale=1.5", "--scale needs a whole number from 1 to 8, not \"1.5\"",
       "tavix-cli render"},
      {"render base.ERD x.png --scale", "--scale needs a value", "tavix-cli render"},
      {"render base.ERD x.pdf --scale 2", "--scale applies to PNG images only", "tavix-cli render"},
      {"render base.ERD x.png --crop=yes", "--crop takes no value", "tavix-cli render"},
      {"report base.ERD x.txt --tabular=yes", "--tabular takes no value", "tavix-cli report"},
      {"reverse base.ERD x.ERD --grid=yes", "--grid takes no value", "tavix-cli reverse"},
      {"arrange base.ERD x.ERD --mode tidy", "unknown mode \"tidy\" (name, keys, attributes or schema)",
       "tavix-cli arrange"},
      {"print base.ERD x.pdf --page-size A3", "unknown page size \"A3\" (A4 or Letter)", "tavix-cli print"},
      {"ddl base.ERD --target=Nothing x.sql", "unknown target \"Nothing\"; the targets are ",
       "tavix-cli ddl"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    // Fatal, because the next checks index both lines.
    ASSERT_EQ(run.err.size(), 2u) << c.args;
    // Compared as a prefix: the message for an unknown target goes on with the list of targets.
    EXPECT_TRUE(run.err[0].starts_with(std::string("tavix-cli: ") + c.fault)) << c.args << ": " << run.err[0];
    EXPECT_EQ(run.err[1], std::string("tavix-cli: try \"") + c.pointer + " --help\"") << c.args;
    EXPECT_TRUE(run.out.empty()) << c.args;
    // The cases share these output names, so one list can show that no case got as far as writing.
    for (const char* written : {"x.ERD", "x.png", "x.txt", "x.pdf", "x.sql"})
      EXPECT_FALSE(fs::exists(At(written))) << c.args;
  }
}

// The page boxes of a PDF, in order.
std::vector<std::string> MediaBoxes(const std::string& pdf) {
  std::vector<std::string> boxes;
  // Each entry runs from /MediaBox up to, but not including, the closing bracket. The search
  // resumes one character further on, so the same box is not found twice.
  for (std::size_t at = pdf.find("/MediaBox"); at != std::string::npos; at = pdf.find("/MediaBox", at + 1))
    boxes.push_back(pdf.substr(at, pdf.find(']', at) - at));
  return boxes;
}

// "--name=value" is "--name value"; names of modes, page sizes and targets in any case.
TEST_F(CliTest, OptionSpellingsAgree) {
  // Each pair is two spellings of one command, writing files a and b with the extension given in
  // out.
  const struct {
    const char* one;
    const char* other;
    const char* out;
  } cases[] = {
      {"ddl base.ERD --target SQLite a.sql", "ddl base.ERD --target=SQLite b.sql", "sql"},
      {"ddl base.ERD --target PostgreSQL a.sql", "ddl base.ERD --target postgresql b.sql", "sql"},
      {"ddl base.ERD --target Oracle7 --tables Order a.sql",
       "ddl base.ERD --tables=Order --target=ORACLE7 b.sql", "sql"},
      {"render base.ERD a.svg --mode schema", "render base.ERD b.svg --mode=Schema", "svg"},
      {"render base.ERD a.svg --mode name --zoom-in 2", "render base.ERD b.svg --zoom-in=2 --mode=NAME",
       "svg"},
      {"print base.ERD a.pdf --page-size Letter --pages all",
       "print base.ERD b.pdf --page-size=letter --pages=ALL", "pdf"},
      {"arrange base.ERD a.ERD --mode keys", "arrange base.ERD b.ERD --mode=KEYS", "ERD"},
  };
  // Printed without options, as something for the Letter pages to differ from.
  ASSERT_EQ(Cli("print base.ERD base-a4.pdf").status, 0);
  for (const auto& c : cases) {
    const CliRun one = Cli(c.one);
    const CliRun other = Cli(c.other);
    ASSERT_EQ(one.status, 0) << c.one << ": " << (one.err.empty() ? "" : one.err[0]);
    ASSERT_EQ(other.status, 0) << c.other << ": " << (other.err.empty() ? "" : other.err[0]);
    const std::string a = Slurp(At(std::string("a.") + c.out));
    // Two missing files would read as equal, so the first must have content.
    ASSERT_FALSE(a.empty()) << c.one;
    if (std::string(c.out) == "pdf") {
      // A PDF carries its time of making; the pages must agree.
      EXPECT_EQ(MediaBoxes(Slurp(At("b.pdf"))), MediaBoxes(a)) << c.other;
      // Without this, a program that ignored the page options in both spellings would pass.
      EXPECT_NE(MediaBoxes(a), MediaBoxes(Slurp(At("base-a4.pdf")))) << c.one;
    } else if (std::string(c.out) == "ERD") {
      // The two saves happen at different moments, so the line with the time is left out.
      EXPECT_EQ(WithoutTime(Slurp(At("b.ERD"))), WithoutTime(a)) << c.other;
    } else {
      EXPECT_EQ(Slurp(At(std::string("b.") + c.out)), a) << c.other;
    }
    // Later cases reuse these names; a file left here could hide that a later run wrote nothing.
    fs::remove(At(std::string("a.") + c.out));
    fs::remove(At(std::string("b.") + c.out));
  }
  // The target really is chosen: another target writes another script.
  ASSERT_EQ(Cli("ddl base.ERD --target=sqlite s.sql").status, 0);
  ASSERT_EQ(Cli("ddl base.ERD --target=oracle7 o.sql").status, 0);
  EXPECT_NE(Slurp(At("s.sql")), Slurp(At("o.sql")));
}

// After "--" an argument is a file name even when it begins with "--".
TEST_F(CliTest, DoubleDashEndsTheOptions) {
  // Without the separator, --odd.ERD would be taken for an option.
  const CliRun run = Cli("resave -- base.ERD --odd.ERD");
  EXPECT_EQ(run.status, 0) << (run.err.empty() ? "" : run.err[0]);
  EXPECT_TRUE(fs::exists(At("--odd.ERD")));
}

TEST_F(CliTest, ResaveWritesTheSameDiagram) {
  const CliRun run = Cli("resave base.ERD copy.ERD");
  EXPECT_EQ(run.status, 0);
  // err[0] is evaluated on failure alone, when err has at least one line.
  EXPECT_TRUE(run.err.empty()) << run.err[0];
  // Routed again with the window's fonts, the relation's line may move; nothing else does.
  const auto original = SplitLines(WithoutTime(Slurp(At("base.ERD"))));
  const auto copy = SplitLines(WithoutTime(Slurp(At("copy.ERD"))));
  // Fatal, as the loop below uses one index for both.
  ASSERT_EQ(copy.size(), original.size());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    // The route stands on the line after the one that starts with Relation1, so the previous line
    // decides; i > 0 guards that look back.
    const bool route = i > 0 && original[i - 1].starts_with("Relation1,");
    if (!route) {
      EXPECT_EQ(copy[i], original[i]) << i;
    }
  }
  // The target is new, so there is nothing to back up.
  EXPECT_FALSE(fs::exists(At("copy.BAK")));
  // A second resave has to be stable in full, the route included, since the same program has now
  // routed both files.
  ASSERT_EQ(Cli("resave copy.ERD again.ERD").status, 0);
  EXPECT_EQ(WithoutTime(Slurp(At("again.ERD"))), WithoutTime(Slurp(At("copy.ERD"))));
}

TEST_F(CliTest, ResaveAfterZoomingStillWritesFullSizePositions) {
  // Two steps in and two out return to the starting zoom; the saved size must be the sample's 400
  // by 300.
  EXPECT_EQ(Cli("resave base.ERD zoomed.ERD --zoom-in 2 --zoom-out 2").status, 0);
  EXPECT_NE(Slurp(At("zoomed.ERD")).find("\r\n400 300\r\n"), std::string::npos);
  // Checks just that a huge step count ends with success; the file's content is not looked at.
  EXPECT_EQ(Cli("resave base.ERD far.ERD --zoom-in 100000").status, 0);
}

TEST_F(CliTest, InputThatIsNotADiagramWritesNothing) {
  Put(At("letter.txt"), "Dear Sir,\r\n");
  const CliRun run = Cli("resave letter.txt out.ERD");
  EXPECT_EQ(run.status, 1);
  // Compares the whole list, so an extra message fails the test too.
  EXPECT_EQ(run.err, (std::vector<std::string>{
                         "tavix-cli: Input file is not a TAVIX diagram. Please select another file."}));
  EXPECT_FALSE(fs::exists(At("out.ERD")));
}

TEST_F(CliTest, CorruptedInputWritesWhatWasRead) {
  std::string text = Slurp(At("base.ERD"));
  // The 16 characters of ",Customer,Order," are the relation's parent and child; the child becomes
  // a name that no entity has. If the text were not found, replace would throw for the position
  // npos and the test would fail.
  text.replace(text.find(",Customer,Order,"), 16, ",Customer,Nobody,");
  Put(At("broken.ERD"), text);
  const CliRun run = Cli("resave broken.ERD out.ERD");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            (std::vector<std::string>{
                "tavix-cli: Input file is corrupted. Please save the diagram content to another file."}));
  const std::string out = Slurp(At("out.ERD"));
  // Both entities must survive the broken relation.
  EXPECT_NE(out.find("\r\nCustomer\r\nCustomer\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nOrder\r\nOrder\r\n"), std::string::npos);
}

// Every command but resave and merge makes nothing of a corrupted file: no script, picture
// or report of a model that is not what was saved, and status 1.
TEST_F(CliTest, CorruptedInputMakesNothingElse) {
  std::string text = Slurp(At("base.ERD"));
  text.replace(text.find(",Customer,Order,"), 16, ",Customer,Nobody,");
  Put(At("broken.ERD"), text);
  const struct {
    const char* args;
    const char* out;  // what the command would make; "" for standard output
  } commands[] = {{"ddl broken.ERD --target SQLite out.sql", "out.sql"},
                  {"render broken.ERD out.png", "out.png"},
                  {"report broken.ERD out.txt", "out.txt"},
                  {"print broken.ERD out.pdf", "out.pdf"},
                  {"arrange broken.ERD out.ERD", "out.ERD"},
                  {"build broken.ERD new.db --target SQLite", "new.db"},
                  {"check broken.ERD", ""},
                  {"diff broken.ERD base.ERD --target SQLite", ""}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.args);
    // Taken before each run, so that the comparison below finds a stray file of any name, not just
    // the expected output.
    const std::set<std::string> before = FilesInFolder();
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, (std::vector<std::string>{
                           "tavix-cli: Input file is corrupted. Please save the diagram content to another file.",
                           "tavix-cli: nothing was made of \"broken.ERD\"; tavix-cli resave saves what could be "
                           "read of it"}));
    EXPECT_EQ(run.out, "");
    std::set<std::string> after = FilesInFolder();
    // Cli makes these two itself, and the first run creates them, so they are dropped from both
    // sets.
    after.erase("stdout");
    after.erase("stderr");
    std::set<std::string> expected = before;
    expected.erase("stdout");
    expected.erase("stderr");
    EXPECT_EQ(after, expected);
    if (*c.out) {
      EXPECT_FALSE(fs::exists(At(c.out)));
    }
  }
  const CliRun merged = Cli("merge base.ERD broken.ERD merged.ERD");
  // merge reports the damage with status 1 but, like resave, still writes its file.
  EXPECT_EQ(merged.status, 1);
  EXPECT_TRUE(fs::exists(At("merged.ERD")));
}

TEST_F(CliTest, FilesThatCannotBeReadOrWrittenSayWhichAndWhy) {
  CliRun run = Cli("resave missing.ERD out.ERD");
  EXPECT_EQ(run.status, 1);
  // The name is printed as the command line gave it, not as a full path.
  EXPECT_EQ(run.err,
            (std::vector<std::string>{"tavix-cli: Cannot open \"missing.ERD\": No such file or directory."}));
  run = Cli("resave base.ERD no/such/folder.ERD");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, (std::vector<std::string>{
                         "tavix-cli: Cannot save \"no/such/folder.ERD\": No such file or directory."}));
}

TEST_F(CliTest, MergeAddsTheOtherDiagramWithItsClashes) {
  const CliRun run = Cli("merge base.ERD other.ERD merged.ERD");
  // Name clashes are messages, not failures.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(std::find(run.err.begin(), run.err.end(), "tavix-cli: Duplicate Entity Name \"Customer\"."),
            run.err.end());
  for (const auto& line : run.err) EXPECT_TRUE(line.starts_with("tavix-cli: ")) << line;
  const std::string out = Slurp(At("merged.ERD"));
  EXPECT_NE(out.find("\r\nother.ERD\r\n"), std::string::npos);  // the header values are the other's
  // 2 + 2 entities: the clashing one is renamed, not dropped or joined with its namesake.
  EXPECT_NE(out.find("\r\n4\r\nCustomer\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\nEntity3\r\n"), std::string::npos);
  // The other's relation joins the other's Customer, renamed for the clash.
  EXPECT_NE(out.find(",Entity3,Invoice,FALSE\r\n"), std::string::npos);
}

// PNG keeps its size in the header: width and height as 32-bit big-endian numbers.
std::pair<int, int> PngSize(const std::string& png) {
  auto at = [&](std::size_t i) {
    // Cast to unsigned first: a byte of 0x80 or more would be negative in a signed char and spoil
    // the bits above it. For a width of 400 the bytes are 00 00 01 90, which is 256 + 144.
    return (static_cast<unsigned char>(png[i]) << 24) | (static_cast<unsigned char>(png[i + 1]) << 16) |
           (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
  };
  // The signature takes 8 bytes and the length and type of the first chunk 8 more, so the width
  // starts at 16 and the height at 20. The caller must pass at least 24 bytes.
  return {at(16), at(20)};
}

TEST_F(CliTest, RenderDrawsAtTheSurfaceSizeByExtension) {
  ASSERT_EQ(Cli("render base.ERD plain.png").status, 0);
  const std::string png = Slurp(At("plain.png"));
  // PngSize reads up to byte 23 without a check of its own, so the length is tested first.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(PngSize(png), (std::pair{400, 300}));
  ASSERT_EQ(Cli("render base.ERD big.png --zoom-in 1 --mode keys").status, 0);
  // One zoom step is a factor of 5/4: 400 becomes 500 and 300 becomes 375.
  EXPECT_EQ(PngSize(Slurp(At("big.png"))), (std::pair{500, 375}));
  ASSERT_EQ(Cli("render base.ERD names.png --mode name").status, 0);
  // The mode has to change the picture, not just be accepted.
  EXPECT_NE(Slurp(At("names.png")), png);
  ASSERT_EQ(Cli("render base.ERD drawing.svg").status, 0);
  EXPECT_NE(Slurp(At("drawing.svg")).find("<svg"), std::string::npos);
  ASSERT_EQ(Cli("render base.ERD drawing.pdf --mode schema").status, 0);
  EXPECT_TRUE(Slurp(At("drawing.pdf")).starts_with("%PDF"));
  const CliRun bad = Cli("render base.ERD drawing.gif");
  // An extension without a format counts as a failed job, status 1, not as a usage error.
  EXPECT_EQ(bad.status, 1);
  ASSERT_EQ(bad.err.size(), 1u);
  EXPECT_NE(bad.err[0].find("drawing.gif"), std::string::npos);
}

// --scale draws a PNG at N times the resolution; --crop keeps only the drawn objects with a
// margin, so where they lie on the page no longer shows.
TEST_F(CliTest, RenderScalesAndCrops) {
  ASSERT_EQ(Cli("render base.ERD plain.png").status, 0);
  const std::string plain = Slurp(At("plain.png"));
  const struct {
    const char* args;
    const char* out;
    int factor;  // of the plain size
  } scaled[] = {{"--scale 1", "one.png", 1}, {"--scale 2", "two.png", 2}, {"--scale=4", "four.png", 4},
                {"--scale 8", "eight.png", 8}};
  for (const auto& c : scaled) {
    const CliRun run = Cli(std::string("render base.ERD ") + c.out + " " + c.args);
    ASSERT_EQ(run.status, 0) << c.args << (run.err.empty() ? "" : run.err[0]);
    // The factor applies to both sides: at 8 the picture is 3200 by 2400.
    EXPECT_EQ(PngSize(Slurp(At(c.out))), (std::pair{400 * c.factor, 300 * c.factor})) << c.args;
  }
  // Scale 1 must equal no scale at all, byte for byte.
  EXPECT_EQ(Slurp(At("one.png")), plain);
  EXPECT_NE(Slurp(At("two.png")), plain);

  ASSERT_EQ(Cli("render base.ERD cropped.png --crop").status, 0);
  const auto [w, h] = PngSize(Slurp(At("cropped.png")));
  // The exact cropped size is not fixed by the test; it is bounded here and then serves as the
  // reference for the checks below.
  EXPECT_GT(w, 2 * 16);
  EXPECT_LT(w, 400);
  EXPECT_LT(h, 300);
  ASSERT_EQ(Cli("render base.ERD cropped2.png --scale 2 --crop").status, 0);
  // Exactly twice each side: the margin scales with the rest, and rounding may not add a pixel.
  EXPECT_EQ(PngSize(Slurp(At("cropped2.png"))), (std::pair{2 * w, 2 * h}));

  // The same diagram elsewhere on the page: other pages, the same cropped picture.
  WriteSample("moved.ERD", {"Customer", "Order"}, 40, 90);
  ASSERT_EQ(Cli("render moved.ERD moved.png").status, 0);
  ASSERT_EQ(Cli("render moved.ERD moved-cropped.png --crop").status, 0);
  // Both checks are needed: the full pages differ because the boxes moved by 40 and 90, while the
  // cropped pictures must match byte for byte.
  EXPECT_NE(Slurp(At("moved.png")), plain);
  EXPECT_EQ(Slurp(At("moved-cropped.png")), Slurp(At("cropped.png")));

  // The vector formats crop to the same area.
  ASSERT_EQ(Cli("render base.ERD cropped.svg --crop").status, 0);
  const std::string svg = Slurp(At("cropped.svg"));
  // The width and height are those of the cropped PNG without --scale.
  EXPECT_NE(svg.find("viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\""), std::string::npos)
      << svg.substr(0, 400);
  ASSERT_EQ(Cli("render base.ERD cropped.pdf --crop").status, 0);
  ASSERT_EQ(Cli("render base.ERD plain.pdf").status, 0);
  const auto croppedBoxes = MediaBoxes(Slurp(At("cropped.pdf")));
  ASSERT_EQ(croppedBoxes.size(), 1u);
  // A different page box shows that --crop reached the PDF and was not just accepted.
  EXPECT_NE(croppedBoxes, MediaBoxes(Slurp(At("plain.pdf"))));
}

// Every output but the diagram file: a failed write leaves the old file whole, says why
// in one prefixed line and ends with status 1; a good run then replaces the file.
const struct OutputCase {
  // The command line without the output name, which the tests append.
  const char* command;
  const char* file;
  const char* starts;  // how the new content begins
} kOutputs[] = {
    {"render base.ERD", "out.png", "\x89PNG"}, {"render base.ERD", "out.svg", "<?xml"},
    {"render base.ERD", "out.pdf", "%PDF"},    {"report base.ERD", "out.txt", "Entity Report\r\n"},
    {"print base.ERD", "pages.pdf", "%PDF"},   {"ddl base.ERD --target SQLite", "schema.sql", "CREATE TABLE"},
};

// Compares the exact list, so a second message or a missing prefix fails as well; cause is the
// system's text for the error.
void ExpectOneCause(const CliRun& run, const std::string& file, const std::string& cause) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, (std::vector<std::string>{"tavix-cli: Cannot write \"" + file + "\": " + cause + "."}));
}

TEST_F(CliTest, OutputsOnAFullDiskKeepTheOldFileAndSayWhy) {
  for (const OutputCase& c : kOutputs) {
    SCOPED_TRACE(c.file);
    const std::string args = std::string(c.command) + " " + c.file;
    Put(At(c.file), "the old file");
    // Listed after Put, so that the old file is part of what must remain.
    std::set<std::string> files = FilesInFolder();
    ExpectOneCause(CliOnFullDisk(args), c.file, "File too large");
    EXPECT_EQ(Slurp(At(c.file)), "the old file");
    // The two capture files of CliOnFullDisk; adding them again in later rounds changes nothing in
    // a set.
    files.insert({"status", "stderr"});
    EXPECT_EQ(FilesInFolder(), files);  // no temporary file is left
    // The same arguments without the limit, to show that the failure left nothing in the way of a
    // later run.
    const CliRun good = Cli(args);
    EXPECT_EQ(good.status, 0);
    EXPECT_TRUE(Slurp(At(c.file)).starts_with(c.starts));
  }
}

TEST_F(CliTest, OutputsThroughALinkToAFullDeviceFailWithTheCause) {
  for (const OutputCase& c : kOutputs) {
    SCOPED_TRACE(c.file);
    fs::remove(At(c.file));
    // /dev/full can be opened but fails writes for lack of space, so the error comes while
    // writing. create_symlink throws if the name is taken, hence the remove before it.
    fs::create_symlink("/dev/full", At(c.file));
    ExpectOneCause(Cli(std::string(c.command) + " " + c.file), c.file, "No space left on device");
    // A program that renamed a finished file over the link would leave a plain file here.
    EXPECT_TRUE(fs::is_symlink(At(c.file)));
  }
}

// Everything that goes to standard output, written to a full device: the command fails,
// says so once, and does not claim success for a script cut off mid-statement.
TEST_F(CliTest, StandardOutputOnAFullDeviceFails) {
  const char* commands[] = {"diff base.ERD other.ERD --format text", "diff base.ERD other.ERD --format json",
                            "diff base.ERD other.ERD --target SQLite", "check base.ERD", "check base.ERD --all",
                            "--help", "--version", "diff --help"};
  for (const char* args : commands) {
    SCOPED_TRACE(args);
    const std::string err = At("stderr").string();
    // Built here because Cli sends standard output to a file of its own.
    const int raw = std::system(("cd '" + dir_.string() + "' && '" TAVIX_CLI "' " + args + " >/dev/full 2>'" + err + "'").c_str());
    // WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::vector<std::string> said = SplitLines(Slurp(err));
    ASSERT_FALSE(said.empty());
    // Other messages may come first, so the cause is expected on the last line.
    EXPECT_EQ(said.back(), "tavix-cli: Cannot write to standard output: No space left on device.");
    // Exactly one: a failure met at several writes may not be reported again.
    EXPECT_EQ(std::count(said.begin(), said.end(), said.back()), 1);
  }
}

}  // namespace
}  // namespace tavix::test
