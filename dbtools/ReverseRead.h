#pragma once

#include <memory>
#include <string>

#include "dbtools/DbSession.h"
#include "dbtools/ReverseEngineer.h"
#include "platform/Cancellation.h"
#include "platform/Result.h"

namespace tavix {

class TReadOpener;

// What reverse engineering reads of a database, read apart from the model it is built into:
// the window reads on a worker thread (the slow part, where a server may keep it waiting)
// and builds on its own thread, where the surface lives. Serves what it read, from memory,
// under the database's name through a session of its own.
class TReverseRead {
 public:
  TReverseRead(std::string database, std::string driver, std::unique_ptr<IDatabase> data);
  ~TReverseRead();
  TReverseRead(const TReverseRead&) = delete;
  TReverseRead& operator=(const TReverseRead&) = delete;

  const std::string& Database() const { return database_; }
  TDbSession& Session() { return *session_; }

 private:
  std::string database_;
  std::unique_ptr<TReadOpener> opener_;
  std::unique_ptr<TDbSession> session_;
};

// Reads `database` through `session` as ReverseEngineer reads it: the table list, each
// table's fields and, for an SQL database, the catalog. `progress` hears each table before
// it is read, on the reading thread. Cancelled through `cancel` (between tables, and in a
// driver's wait for its server), the failure's text is "Cancelled."; any other failure's
// is the access layer's, as ReverseEngineerDatabase gives it.
TResultOf<std::unique_ptr<TReverseRead>> ReadForReverse(const std::string& database, TDbSession& session,
                                                        const TReverseProgress& progress = {},
                                                        const TCancelFlag* cancel = nullptr);

// Builds the model of what was read, as ReverseEngineerDatabase does from the database.
TResultOf<TReverseSummary> ReverseEngineerRead(TReverseRead& read, TDrawingSurface& surface,
                                               TReversePlacement placement = TReversePlacement::Grid);

}  // namespace tavix
