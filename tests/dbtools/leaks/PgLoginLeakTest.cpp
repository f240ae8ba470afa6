/*
 * Drives three logins that must fail, one through a cancelled prompt and two with no prompt, then
 * asks LeakSanitizer whether they left anything unreachable.
 */
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/PgServer.h"
#include "dbtools/drivers/PgDatabase.h"

namespace tavix::test {
namespace {

// Gives one wrong password, then cancels.
class TWrongThenCancel : public ILoginPrompt {
 public:
  int Asked = 0;
  bool Ask(const std::string&, const std::string&, std::string& user, std::string& password) override {
    user = "tavix_locked";
    password = "wrong";
    // True for the first call only: the refused password brings a second question, which cancels,
    // so Asked ends at 2.
    return ++Asked == 1;
  }
};

// Run under LeakSanitizer: whatever way a connection fails, nothing of it stays behind.
TEST(PgLoginLeaks, EveryFailedOrCancelledLoginFreesItsConnection) {
  TAVIX_REQUIRE_PG();
  TWrongThenCancel login;
  EXPECT_THROW(TPgDatabase(ParsePostgresAddress(TPgServer::Address("postgres", "tavix_locked")), &login),
               EDatabaseError);
  EXPECT_EQ(login.Asked, 2);
  EXPECT_THROW(TPgDatabase(ParsePostgresAddress(TPgServer::Address("postgres", "tavix_locked")), nullptr),
               EDatabaseError);
  EXPECT_THROW(TPgDatabase(ParsePostgresAddress(TPgServer::Address("no_such_database")), nullptr),
               EDatabaseError);
  // Comes last so that it covers all three attempts; it reports leaks without ending the process.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer's report is above";
}

}  // namespace
}  // namespace tavix::test
