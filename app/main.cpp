#include <cstdio>
#include <new>

#include "app/AppForms.h"

int main(int argc, char* argv[]) {
  try {
    return tavix::RunTavix(argc, argv);
  } catch (const std::bad_alloc&) {
    // Outside any command (starting or closing): there is no window left to say it in.
    std::fputs("tavix: There is not enough memory to finish this command.\n", stderr);
    return 1;
  }
}
