#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace tavix::test {

// Points the settings (XDG_CONFIG_HOME) and the recovery copies (XDG_STATE_HOME) of the
// windows a test program makes at a folder of the run's own, so that no test reads or
// writes the user's. Made first in main, before any window.
class TTemporaryHome {
 public:
  TTemporaryHome() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.filePath("state")));
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace tavix::test
