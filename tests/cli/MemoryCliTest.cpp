// A command that runs out of memory ends with a message and status 1, not an abort.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A chain of primary relations where every entity has a key of its own, with every copy
// stated in the foreign-key section: honest, and it needs hundreds of megabytes.
std::string ChainFile(int entities) {
  std::ostringstream out;
  out << "V1.00-KT\r\nChain\r\n\r\n 3.50005000000000E+0004\r\n768 960\r\nMS Sans Serif\r\n8\r\n0\r\n"
      << entities << "\r\n";
  for (int i = 0; i < entities; ++i)
    out << "E" << i << "\r\nE" << i << "\r\n0 0 0 1 0\r\nK" << i << ",K" << i << ",TRUE,X\r\n0\r\n";
  out << entities - 1 << "\r\n";
  for (int i = 1; i < entities; ++i)
    out << "R" << i << ",E" << i - 1 << ",E" << i << ",TRUE\r\n4 0 0 0 0 0 0\r\n0\r\n";
  out << entities - 1 << "\r\n";
  for (int i = 1; i < entities; ++i) {
    out << "R" << i << "\r\n";
    for (int j = 0; j < i; ++j) out << "K" << j << "\r\nK" << j << ",K" << j << ",TRUE,X\r\n0\r\n";
  }
  out << "0\r\n";
  return out.str();
}

TEST(CliMemory, RunningOutOfMemoryEndsWithAMessage) {
  char pattern[] = "/tmp/tavix-memory-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  std::ofstream(dir / "chain.ERD", std::ios::binary) << ChainFile(1200);
  const fs::path err = dir / "stderr";
  // 300 MB of address space: enough to start, not to read the file.
  const std::string command = "cd '" + dir.string() +
                              "' && ulimit -v 307200 && '" TAVIX_CLI "' resave chain.ERD out.ERD 2>'" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "tavix-cli: There is not enough memory to finish this command.\n");
  EXPECT_FALSE(fs::exists(dir / "out.ERD"));
  fs::remove_all(dir);
}

// Boxes spread over a page of 4,000 by 5,000 pixels, each with a key: a 2x picture of it
// takes 320 MB.
std::string SpreadFile(int entities) {
  std::ostringstream out;
  out << "V1.00-KT\r\nSpread\r\n\r\n 3.50005000000000E+0004\r\n4000 5000\r\nMS Sans Serif\r\n8\r\n0\r\n"
      << entities << "\r\n";
  for (int i = 0; i < entities; ++i)
    out << "Entity" << i << "\r\nE" << i << "\r\n" << 20 + (i % 20) * 195 << " " << 20 + (i / 20) * 330
        << " 0 1 0\r\nKey" << i << ",K" << i << ",TRUE,Integer\r\n0\r\n";
  out << "0\r\n0\r\n0\r\n";
  return out.str();
}

// Whatever memory there is, a 2x render either draws the picture or says that memory ran
// short and exits 1: never a crash inside the painting libraries, an abort or a hang.
TEST(CliMemory, RenderUnderAMemoryLimitSaysSoOrDraws) {
  char pattern[] = "/tmp/tavix-memory-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  std::ofstream(dir / "spread.ERD", std::ios::binary) << SpreadFile(300);
  const fs::path err = dir / "stderr";
  const std::string noRoom = "tavix-cli: Cannot write \"out.png\": there is not enough memory to draw a 8000 x "
                             "10000 pixel image.\n";
  const std::string outOfMemory = "tavix-cli: There is not enough memory to finish this command.\n";
  bool drew = false;
  bool refused = false;
  for (const int megabytes : {300, 450, 600, 750, 900, 1050, 1200, 1600}) {
    SCOPED_TRACE(megabytes);
    fs::remove(dir / "out.png");
    const std::string command = "cd '" + dir.string() + "' && ulimit -v " + std::to_string(megabytes * 1024) +
                                " && timeout 60 '" TAVIX_CLI "' render spread.ERD out.png --scale 2 2>'" +
                                err.string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    const int status = WEXITSTATUS(raw);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    if (status == 0) {
      drew = true;
      EXPECT_EQ(text.str(), "");
      EXPECT_TRUE(fs::exists(dir / "out.png"));
    } else {
      refused = true;
      EXPECT_EQ(status, 1) << text.str();  // 124 is the timeout: a hang
      EXPECT_TRUE(text.str() == noRoom || text.str() == outOfMemory) << text.str();
      EXPECT_FALSE(fs::exists(dir / "out.png"));
    }
  }
  EXPECT_TRUE(refused) << "the smallest limit is too small to draw";
  EXPECT_TRUE(drew) << "the largest limit is enough to draw";
  fs::remove_all(dir);
}

}  // namespace
