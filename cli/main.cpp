#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "usage: tavix-cli COMMAND [OPTIONS] FILES...\n"
    "\n"
    "The headless companion of Tavix. Commands:\n"
    "  (none yet)\n"
    "\n"
    "  --help  print this text\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
