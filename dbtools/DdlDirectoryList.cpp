/*
 * Fills a list with a directory's ancestors and subdirectories, and a combo box with mount points.
 * In the list, row numbers index a parallel array of full paths, so each refill rebuilds both
 * together. The two widgets are not connected here.
 */
#include "dbtools/DdlDirectoryList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace tavix {

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const int row = this->row(item);
    if (row >= 0 && row < paths_.size()) SetDirectory(paths_[row]);
  });
  SetDirectory(QDir::currentPath());
}

// `path` may refer to an element of paths_, which Fill clears, so it must not be read after that
// call.
bool TDirectoryListBox::SetDirectory(const QString& path) {
  const QFileInfo info(path);
  if (!info.isDir() || !info.isReadable()) return false;
  const QString clean = QDir(info.absoluteFilePath()).canonicalPath();
  if (clean.isEmpty()) return false;
  // Choosing the same directory again still refreshes the rows but emits no signal.
  const bool changed = clean != directory_;
  directory_ = clean;
  Fill();
  if (changed) emit DirectoryChanged(directory_);
  return true;
}

void TDirectoryListBox::Fill() {
  clear();
  paths_.clear();
  QStringList chain;
  // Climbing prepends each parent: /usr/lib gives /, /usr, /usr/lib.
  for (QDir d(directory_);;) {
    chain.prepend(d.absolutePath());
    if (d.isRoot() || !d.cdUp()) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    // The root has an empty file name, so its path is shown instead.
    const QString name = QDir(p).isRoot() ? p : QFileInfo(p).fileName();
    addItem(QString(depth * 2, ' ') + name);
    paths_.append(p);
    ++depth;
  }
  // Must precede the subdirectories, while the last row is still the directory itself.
  setCurrentRow(static_cast<int>(paths_.size()) - 1);
  const QDir here(directory_);
  for (const QString& sub :
       here.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    addItem(QString(depth * 2, ' ') + sub);
    paths_.append(here.filePath(sub));
  }
}

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  addItems(Drives());
}

QStringList TDriveComboBox::Drives() {
  QStringList drives{QDir::homePath(), QDir::rootPath()};
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    if (!s.isValid() || !s.isReady() || !s.device().startsWith("/dev/")) continue;
    const QString root = s.rootPath();
    if (!drives.contains(root) && !root.startsWith("/boot") && !root.startsWith("/snap")) drives.append(root);
  }
  return drives;
}

void TDriveComboBox::SelectDriveOf(const QString& path) {
  int best = -1;
  qsizetype length = -1;
  for (int i = 0; i < count(); ++i) {
    const QString d = itemText(i);
    // The added slash keeps /mnt/ab from matching /mnt/a.
    const bool under = path == d || path.startsWith(d.endsWith('/') ? d : d + '/');
    if (under && d.size() > length) {
      best = i;
      length = d.size();
    }
  }
  if (best >= 0) setCurrentIndex(best);
}

}  // namespace tavix
