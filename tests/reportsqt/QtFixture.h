#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {

// A surface measured with Qt's metrics, a message recorder and a scratch folder.
class QtFixture : public ::testing::Test {
 protected:
  QtFixture() : scope_(messages) {
    surface.SetMeasureCanvas(&measure);
    // Set to keep what a test wrote (PDFs, page images) for looking at.
    if (qEnvironmentVariableIsSet("TAVIX_KEEP_TEST_FILES")) {
      dir.setAutoRemove(false);
      std::fprintf(stderr, "test files in %s\n", qPrintable(dir.path()));
    }
  }

  TEntity* Entity(const std::string& name, int left = 0, int top = 0) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName(name);
    TEntity* added = surface.AddEntity(std::move(e));
    surface.LayoutEntity(*added);
    added->SetBounds(left, top, added->Width(), added->Height());
    return added;
  }

  TAttribute* Key(TEntity* e, const std::string& name) {
    return e->InsertKeyAttribute(static_cast<std::ptrdiff_t>(e->PrimaryKey().Count()), name);
  }
  TAttribute* NonKey(TEntity* e, const std::string& name) {
    return e->InsertNonKeyAttribute(static_cast<std::ptrdiff_t>(e->Attributes().Count()), name);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  static QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }

  // Runs `drive` once `dialog` is showing modally; the dialog's exec follows in the caller.
  static void WhenShown(QDialog& dialog, std::function<void()> drive) {
    auto* timer = new QTimer(&dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, timer, drive] {
      if (!dialog.isVisible()) return;
      timer->stop();
      timer->deleteLater();
      drive();
    });
    timer->start();
  }

  TRecordingMessageService messages;
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  QTemporaryDir dir;

 private:
  TScopedMessageService scope_;
};

}  // namespace tavix::test
