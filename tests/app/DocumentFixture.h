#pragma once

// A main window with a temporary folder for the diagram files it saves and opens.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppFixture.h"

namespace tavix::test {

class DocumentFixture : public AppFixture {
 protected:
  std::string PathOf(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
  static bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }
  static std::string Read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }
  static void Write(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  // The title as shown, without the place of the modified mark.
  std::string Caption() const { return form->windowTitle().remove("[*]").toStdString(); }
  void AddEntity(const char* name) {
    const auto position = static_cast<std::ptrdiff_t>(Surface().Entities.Count());
    PlaceEntity({100 + 150 * static_cast<int>(position), 120});
    Surface().RenameEntity(position, name);
  }
  // Saves the diagram as `name` through Save As and clears the message record.
  std::string SavedAs(const char* name) {
    const std::string path = PathOf(name);
    dialogs.saves.push_back(path);
    form->Item("SaveAsItem")->trigger();
    messages.shown.clear();
    dialogs.calls.clear();
    return path;
  }

  QTemporaryDir dir;
};

}  // namespace tavix::test
