#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace tavix {

// A directory list: the chosen directory's ancestors from the root down, then its
// subdirectories, sorted. A double click (or Enter) on an entry changes to it.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);
  QString Directory() const { return directory_; }
  // Changes to `path` when it is a readable directory; returns whether it did.
  bool SetDirectory(const QString& path);

 signals:
  void DirectoryChanged(const QString& path);

 private:
  void Fill();
  QString directory_;
  QStringList paths_;  // full path of each row
};

// The "drives" of this machine: the home folder, the root and every mounted device, each
// shown as its mount point.
class TDriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);
  // Chooses the drive that holds `path` (the longest mount point it lies under).
  void SelectDriveOf(const QString& path);
  QString Drive() const { return currentText(); }
  static QStringList Drives();
};

}  // namespace tavix
