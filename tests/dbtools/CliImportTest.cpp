#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbtools/DbFixture.h"
#include "diagramfile/ErFile.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {
namespace {

// Runs `tavix-cli import` on a script written to a file of its own folder.
class CliImportTest : public SurfaceFixture {
 protected:
  int Import(const std::string& script, const std::string& options) {
    std::ofstream(dir / "in.sql") << script;
    const std::string cmd = "'" TAVIX_CLI "' import '" + dir / "in.sql" + "' '" + dir / "out.erd" + "' " +
                            options + " </dev/null 2>'" + dir.Path() + "/err'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TTempDir dir;
  std::string err;
};

TEST_F(CliImportTest, BothDialectsWriteTheDiagramAndSayWhatWasLeftOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"--dialect postgresql",
       "CREATE TABLE a (id int PRIMARY KEY);\nCREATE TABLE b (a_id int REFERENCES a, n text NOT NULL);\n"
       "GRANT SELECT ON a TO PUBLIC;\n"},
      {"--dialect=SQLite",
       "CREATE TABLE a (id INTEGER PRIMARY KEY);\nCREATE TABLE b (a_id INTEGER REFERENCES a, n TEXT NOT "
       "NULL);\n"
       "INSERT INTO a VALUES (1);\n"},
  };
  for (const auto& [options, script] : cases) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Import(script, options), 0) << err;
    EXPECT_NE(err.find("tavix-cli: Tables read: 2.\ntavix-cli: Relations made: 1.\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("tavix-cli: Not used: 1 "), std::string::npos) << err;
    EXPECT_NE(err.find(" statement (line 3).\n"), std::string::npos) << err;
    TDrawingSurface read;
    read.SetMeasureCanvas(&canvas);
    ASSERT_TRUE(ReadDiagramFile(read, dir / "out.erd").Ok());
    ASSERT_EQ(read.Entities.Count(), 2u);
    EXPECT_EQ(read.Relations.Count(), 1u);
    std::filesystem::remove(dir / "out.erd");
  }
}

TEST_F(CliImportTest, FailuresWriteNothing) {
  using namespace std::string_literals;
  struct TCase {
    std::string script, options;
    int status;
    std::string message;
  };
  std::string tooMany;
  for (int i = 0; i < 32768; ++i) tooMany += "CREATE TABLE t" + std::to_string(i) + " (id int);\n";
  const TCase cases[] = {
      {tooMany, "--dialect postgresql", 1,
       "tavix-cli: Cannot import \"" + dir / "in.sql" + "\": \"" + dir / "in.sql" +
           "\" has 32768 tables; a diagram holds at most 32767 entities, so none was read.\n"},
      {"CREATE TABLE a (id int);\nCREATE TABLE (x int);\n", "--dialect postgresql", 1,
       "tavix-cli: Cannot import \"" + dir / "in.sql" + "\": line 2: syntax error at or near \"(\"\n"},
      {"CREATE TABLE a (id INTEGER);\nCREATE TABLE a (x);\n", "--dialect sqlite", 1,
       "tavix-cli: Cannot import \"" + dir / "in.sql" + "\": line 2: table a already exists\n"},
      {"CREATE TABLE a (id INTEGER);\nCREATE TABLE b (x);\0\nCREATE TABLE c (z);\n"s, "--dialect sqlite", 1,
       "tavix-cli: Cannot import \"" + dir / "in.sql" +
           "\": line 2: the script holds a NUL byte, which SQL text cannot hold\n"},
      {"CREATE TABLE a (id INTEGER);\nWITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r)\n"
       "SELECT count(*) FROM r;\n",
       "--dialect sqlite", 1,
       "tavix-cli: Cannot import \"" + dir / "in.sql" +
           "\": line 2: the statement was stopped: the script does more work than an import allows\n"},
      {"CREATE TABLE a (id int);", "", 2, "import needs --dialect sqlite or --dialect postgresql"},
      {"CREATE TABLE a (id int);", "--dialect oracle", 2,
       "unknown dialect \"oracle\"; use sqlite or postgresql"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    EXPECT_EQ(Import(c.script, c.options), c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.erd"));
  }
}

}  // namespace
}  // namespace tavix::test
