#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "dbtools/DbAccess.h"
#include "dbtools/MariaDbServer.h"
#include "dbtools/PgServer.h"
#include "dbtools/StallingProxy.h"
#include "dbtools/drivers/MariaDbDatabase.h"
#include "dbtools/drivers/PgDatabase.h"

namespace tavix::test {
namespace {

// A server that logs the user in and then stops answering, for each driver that waits for
// one: every statement ends at the time limit or when cancelled, never hangs.
class StalledServerTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const bool pg = Driver() == "postgresql";
    const std::string port = pg ? TPgServer::Port() : TMariaDbServer::Port();
    if (port.empty()) GTEST_SKIP() << "no server fixture";
    proxy = std::make_unique<TStallingProxy>(std::stoi(port));
  }

  std::string Driver() const { return GetParam(); }

  std::unique_ptr<IDatabase> Open(int seconds, const TCancelFlag* cancel = nullptr) {
    TDatabaseSpec dbEntry;
    dbEntry.Cancel = cancel;
    dbEntry.Name = "stalled";
    dbEntry.Driver = Driver();
    dbEntry.Host = "127.0.0.1";
    dbEntry.Port = std::to_string(proxy->Port());
    dbEntry.User = "tavix";
    dbEntry.StatementSeconds = seconds;
    if (Driver() == "postgresql") {
      dbEntry.DbName = "postgres";
      dbEntry.Options = {{"sslmode", "disable"}};
      return std::make_unique<TPgDatabase>(dbEntry, nullptr);
    }
    dbEntry.DbName = "mysql";  // a database with tables whatever other tests made
    return std::make_unique<TMariaDbDatabase>(dbEntry, nullptr);
  }

  // The text of the error `work` ends with. A hang, the fault this guards against, fails the
  // test and is ended by closing the proxy's connections.
  std::string ErrorOf(const std::function<void()>& work) {
    auto done = std::async(std::launch::async, [&] {
      try {
        work();
        return std::string("no error");
      } catch (const EDatabaseError& e) {
        return std::string(e.what());
      }
    });
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << "still waiting for the server after 20 seconds";
      proxy.reset();
    }
    return done.get();
  }

  std::unique_ptr<TStallingProxy> proxy;
};

TEST_P(StalledServerTest, AStatementEndsAtTheTimeLimitAndTheConnectionIsDropped) {
  const auto db = Open(1);
  const std::size_t tables = db->Catalog().Tables.size();
  EXPECT_GT(tables, 0u) << "read through the proxy before it stalls";
  db->ExecuteSql("SELECT 1");  // forgets the catalog, so the next reading asks the server
  proxy->Stall();
  EXPECT_EQ(ErrorOf([&] { db->Catalog(); }),
            "Cannot read the tables of \"stalled\": no answer from the server in 1 second; the connection "
            "was closed.");
  EXPECT_TRUE(db->Lost());
  EXPECT_EQ(ErrorOf([&] { db->ExecuteSql("SELECT 1"); }),
            "the connection was closed after a statement was given up.");
}

TEST_P(StalledServerTest, TheBuildsStatementsEndAtTheTimeLimit) {
  const auto db = Open(1);
  proxy->Stall();
  EXPECT_EQ(ErrorOf([&] { db->ExecuteSql("CREATE TABLE never_made (k integer)"); }),
            "no answer from the server in 1 second; the connection was closed.");
  EXPECT_TRUE(db->Lost());
}

TEST_P(StalledServerTest, CancellingEndsAWaitWithoutATimeLimit) {
  const auto db = Open(0);
  TCancelFlag cancel;
  db->SetCancelFlag(&cancel);
  proxy->Stall();
  std::thread button([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel.Cancel();
  });
  EXPECT_EQ(ErrorOf([&] { db->Catalog(); }), "Cancelled.");
  button.join();
  EXPECT_TRUE(db->Lost());
}

// A server that takes the connection and never says a word: the login waits (up to the
// connect time limit of 15 seconds) only until the run is cancelled.
TEST_P(StalledServerTest, CancellingEndsALoginTheServerDoesNotAnswer) {
  proxy->Stall();
  TCancelFlag cancel;
  std::thread button([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel.Cancel();
  });
  EXPECT_EQ(ErrorOf([&] { Open(0, &cancel); }), "Cancelled.");
  button.join();
}

INSTANTIATE_TEST_SUITE_P(Drivers, StalledServerTest, ::testing::Values("postgresql", "mysql"),
                         [](const auto& info) {
                           return std::string(info.param) == "mysql" ? "MariaDb" : "Pg";
                         });

}  // namespace
}  // namespace tavix::test
