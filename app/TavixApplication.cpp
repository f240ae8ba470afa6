/*
 * Turns a failed allocation during event delivery into a message and a false result, so that the
 * exception never leaves notify.
 */
#include "app/TavixApplication.h"

#include <new>

#include "platform/MessageService.h"

namespace tavix {

bool DeliverReportingMemory(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::bad_alloc&) {
    Messages().Error(kOutOfMemory);
    return false;
  }
}

bool TTavixApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingMemory([&] { return QApplication::notify(receiver, event); });
}

}  // namespace tavix
