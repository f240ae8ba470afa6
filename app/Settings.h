#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavix {

// The settings Tavix keeps between runs (recent files, the last folder, the autosave
// interval), in $XDG_CONFIG_HOME/tavix/tavix.conf. Read from the environment at each call,
// so a test that points XDG_CONFIG_HOME elsewhere gets a file of its own.
QString SettingsFile();
std::unique_ptr<QSettings> OpenSettings();

// The diagrams opened or saved last, newest first, as full file names.
inline constexpr int kRecentFilesCount = 8;
inline constexpr const char* kRecentFilesKey = "RecentFiles";
QStringList RecentFiles();
// Puts `path` first (once), keeping the kRecentFilesCount newest.
void AddRecentFile(const QString& path);
void RemoveRecentFile(const QString& path);

// The folder the file dialogs showed last.
inline constexpr const char* kLastFolderKey = "LastFolder";
QString LastFolder();
void SetLastFolder(const QString& folder);

// $XDG_STATE_HOME/tavix (~/.local/state/tavix when the variable is unset or not absolute).
QString StateFolder();

}  // namespace tavix
