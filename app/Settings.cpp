/*
 * Keeps the program's settings in one INI file and finds its folders from the environment. Each
 * operation opens its own QSettings on that file, so nothing is cached here between calls. The
 * writers go through sync, which lets the next opening, in this process or another, see the
 * change.
 */
#include "app/Settings.h"

#include <QDir>

namespace tavix {

namespace {

// The XDG base directory rule: an unset, empty or relative value means the default.
QString XdgFolder(const char* variable, const char* fallbackUnderHome) {
  const QString value = qEnvironmentVariable(variable);
  // Unset and empty both arrive here as an empty string.
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
  return QDir::home().filePath(fallbackUnderHome);
}

}  // namespace

QString SettingsFile() { return QDir(XdgFolder("XDG_CONFIG_HOME", ".config")).filePath("tavix/tavix.conf"); }

std::unique_ptr<QSettings> OpenSettings() {
  return std::make_unique<QSettings>(SettingsFile(), QSettings::IniFormat);
}

QStringList RecentFiles() {
  QStringList list = OpenSettings()->value(kRecentFilesKey).toStringList();
  // Blank entries go before the count is cut, so they never push out a real file.
  list.removeAll(QString());
  while (list.size() > kRecentFilesCount) list.removeLast();
  return list;
}

namespace {

void StoreRecentFiles(const QStringList& list) {
  auto settings = OpenSettings();
  settings->setValue(kRecentFilesKey, list);
  settings->sync();
}

}  // namespace

void AddRecentFile(const QString& path) {
  QStringList list = RecentFiles();
  // Removing first makes a known path move to the front; a ninth path drops the oldest.
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kRecentFilesCount) list.removeLast();
  StoreRecentFiles(list);
}

void RemoveRecentFile(const QString& path) {
  QStringList list = RecentFiles();
  list.removeAll(path);
  StoreRecentFiles(list);
}

QString LastFolder() { return OpenSettings()->value(kLastFolderKey).toString(); }

void SetLastFolder(const QString& folder) {
  auto settings = OpenSettings();
  settings->setValue(kLastFolderKey, folder);
  settings->sync();
}

QString StateFolder() { return QDir(XdgFolder("XDG_STATE_HOME", ".local/state")).filePath("tavix"); }

}  // namespace tavix
