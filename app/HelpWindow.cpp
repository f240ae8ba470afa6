/*
 * Shows the help pages in a text browser beside a keyword list that can be hidden. The constructor
 * settles the folder once, builds the widgets and fills the list; from then on Page turns each
 * target into an address in that folder. Typing a key runs FilterIndex, which chooses the list's
 * current item, and OpenIndexEntry opens the page stored with that item.
 */
#include "app/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

namespace tavix {

namespace {

const QString kBuiltIn = ":/help/";
constexpr int kTargetRole = Qt::UserRole;

}  // namespace

QString THelpWindow::PagesFolder(const QString& programFolder) {
  const QString installed =
      QDir::cleanPath(QDir(programFolder).absoluteFilePath(TAVIX_HELP_FROM_PROGRAM)) + "/";
  return QFileInfo(installed + "contents.html").isFile() ? installed : kBuiltIn;
}

QUrl THelpWindow::Page(const QString& target) const {
  // The anchor is split off and set as the fragment, since fromLocalFile would take "#" as part of
  // the file name. With the built-in folder, "contents.html" becomes "qrc:/help/contents.html".
  const qsizetype hash = target.indexOf('#');
  const QString path = folder_ + (hash < 0 ? target : target.left(hash));
  QUrl url = folder_ == kBuiltIn ? QUrl("qrc" + path) : QUrl::fromLocalFile(path);
  if (hash >= 0) url.setFragment(target.mid(hash + 1));
  return url;
}

THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(PagesFolder(QCoreApplication::applicationDirPath())) {
  setObjectName("HelpWindow");
  setWindowTitle("Tavix - Help");
  resize(760, 560);

  auto* contents = new QPushButton("&Contents");
  auto* search = new QPushButton("&Index");
  auto* back = new QPushButton("&Back");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(search);
  buttons->addWidget(back);
  buttons->addStretch();

  index_panel_ = new QWidget;
  key_ = new QLineEdit;
  key_->setObjectName("HelpKey");
  key_->setPlaceholderText("Type a keyword");
  index_ = new QListWidget;
  index_->setObjectName("HelpIndex");
  auto* indexLayout = new QVBoxLayout(index_panel_);
  indexLayout->setContentsMargins(0, 0, 0, 0);
  indexLayout->addWidget(new QLabel("Keyword:"));
  indexLayout->addWidget(key_);
  indexLayout->addWidget(index_);

  browser_ = new QTextBrowser;
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenLinks(true);
  browser_->setSearchPaths({folder_});

  auto* splitter = new QSplitter;
  splitter->addWidget(index_panel_);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({200, 560});

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(splitter);

  connect(contents, &QPushButton::clicked, this, &THelpWindow::ShowContents);
  connect(search, &QPushButton::clicked, this, [this] { ShowSearch(key_->text()); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(key_, &QLineEdit::textChanged, this, &THelpWindow::FilterIndex);
  connect(key_, &QLineEdit::returnPressed, this, &THelpWindow::OpenIndexEntry);
  connect(index_, &QListWidget::itemActivated, this, &THelpWindow::OpenIndexEntry);
  // Where the desktop's style activates items only on a double click, this lets a single click
  // open the page.
  connect(index_, &QListWidget::itemClicked, this, &THelpWindow::OpenIndexEntry);

  LoadKeywords();
  // A child hidden explicitly stays hidden when the window is shown, so the list waits for
  // ShowSearch.
  index_panel_->hide();
}

// help/keywords.txt: one "keyword|page#anchor" a line.
void THelpWindow::LoadKeywords() {
  QFile file(folder_ + "keywords.txt");
  // Without the file the index stays empty, and the pages can still be read.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    const qsizetype bar = line.indexOf('|');
    if (line.isEmpty() || bar < 0) continue;
    // Giving the list as parent appends the item to it. The line is cut at its first bar, so a
    // later one stays in the target.
    auto* item = new QListWidgetItem(line.left(bar), index_);
    item->setData(kTargetRole, line.mid(bar + 1));
  }
  index_->sortItems();
}

void THelpWindow::ShowContents() {
  index_panel_->hide();
  browser_->setSource(Page("contents.html"));
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowSearch(const QString& key) {
  index_panel_->show();
  key_->setText(key);
  // Needed besides setText, which signals no change when the key is the same, as with an empty key
  // on first use.
  FilterIndex(key);
  // A page already being read is kept.
  if (browser_->source().isEmpty()) browser_->setSource(Page("contents.html"));
  show();
  raise();
  activateWindow();
  key_->setFocus();
}

void THelpWindow::FilterIndex(const QString& key) {
  QListWidgetItem* first = nullptr;
  for (int i = 0; i < index_->count(); ++i) {
    QListWidgetItem* item = index_->item(i);
    const bool match = item->text().startsWith(key, Qt::CaseInsensitive);
    item->setHidden(!match);
    if (match && !first) first = item;
  }
  // An empty key matches each entry but selects none, so Enter then opens nothing; so does a key
  // without a match.
  index_->setCurrentItem(key.isEmpty() ? nullptr : first);
}

void THelpWindow::OpenIndexEntry() {
  const QListWidgetItem* item = index_->currentItem();
  if (!item) return;
  browser_->setSource(Page(item->data(kTargetRole).toString()));
}

}  // namespace tavix
