#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace tavix {

// The window of the application's help, "TAVIX.HLP": pages shipped with the program, a
// contents page and a keyword index.
class THelpWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kHelpFile = "TAVIX.HLP";

  explicit THelpWindow(QWidget* parent = nullptr);

  // Where the pages are read from: the installed folder that belongs to a program in
  // `programFolder` (share/tavix/help beside its bin folder) when it holds the contents
  // page, else the copy built into the program (":/help/"). Ends in "/".
  static QString PagesFolder(const QString& programFolder);
  const QString& Folder() const { return folder_; }

  // The contents page.
  void ShowContents();
  // The keyword index with the given key (the menu passes an empty one).
  void ShowSearch(const QString& key);

  QTextBrowser* Browser() const { return browser_; }
  QListWidget* Index() const { return index_; }
  QLineEdit* Key() const { return key_; }

 private:
  void LoadKeywords();
  void FilterIndex(const QString& key);
  void OpenIndexEntry();
  // A page of the folder, "name.html" or "name.html#anchor".
  QUrl Page(const QString& target) const;

  QString folder_;
  QTextBrowser* browser_;
  QWidget* index_panel_;
  QLineEdit* key_;
  QListWidget* index_;
};

}  // namespace tavix
