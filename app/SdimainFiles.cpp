// The main window's file habits: the Recent Files menu and diagram files dropped on the
// window.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "app/DiagramDocument.h"
#include "app/Sdimain.h"
#include "app/Settings.h"
#include "platform/MessageService.h"

namespace tavix {

void TSDIAppForm::AttachFiles() {
  setAcceptDrops(true);
  QMenu* file = menuBar()->findChild<QMenu*>("FileMenu");
  QAction* before = nullptr;
  for (QAction* action : file->actions())
    if (action->objectName() == "N1") before = action;
  RecentFilesMenu = new QMenu("Recent &Files", file);
  RecentFilesMenu->setObjectName("RecentFilesMenu");
  file->insertMenu(before, RecentFilesMenu);
  items_["RecentFilesMenu"] = RecentFilesMenu->menuAction();
  // Another window of the program may have changed the list since.
  connect(RecentFilesMenu, &QMenu::aboutToShow, this, [this] { FillRecentFiles(); });
  const auto remember = [this](const std::string& name) {
    AddRecentFile(QFile::decodeName(name.c_str()));
    FillRecentFiles();
  };
  document_->OnOpened = remember;
  // The undo history marks its saved step on a save too: both are told.
  document_->OnSaved = [remember, before = std::move(document_->OnSaved)](const std::string& name) {
    if (before) before(name);
    remember(name);
  };
  FillRecentFiles();
}

void TSDIAppForm::FillRecentFiles() {
  RecentFilesMenu->clear();
  const QStringList list = RecentFiles();
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString path = list[i];
    auto* action = RecentFilesMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    action->setObjectName(QString("RecentFile%1").arg(i + 1));
    action->setStatusTip(path);
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
  }
  RecentFilesMenu->setEnabled(!list.isEmpty());
}

// A file that is gone is said and taken off the list before the open diagram is asked about.
void TSDIAppForm::OpenRecentFile(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    Messages().Error("The file \"" + path.toStdString() +
                     "\" is not there any more; it is taken off the list.");
    RemoveRecentFile(path);
    FillRecentFiles();
    return;
  }
  document_->OpenFile(QFile::encodeName(path).toStdString());
}

namespace {

// The one local diagram file a drag carries, or nothing.
QString DroppedDiagram(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return QFileInfo(path).suffix().compare("erd", Qt::CaseInsensitive) == 0 ? path : QString();
}

}  // namespace

void TSDIAppForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedDiagram(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TSDIAppForm::dropEvent(QDropEvent* event) {
  const QString path = DroppedDiagram(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // As Open does: the open diagram is asked about first.
  document_->OpenFile(QFile::encodeName(path).toStdString());
}

}  // namespace tavix
