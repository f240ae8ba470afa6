#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDialogs.h"
#include "app/DiagramDocument.h"
#include "app/Sdimain.h"
#include "platform/MessageService.h"
#include "platform/qt/SurfaceWidget.h"

namespace tavix::test {

// Common dialogs answered from a script; every call is recorded. An exhausted script
// answers Cancel, so a test never waits on a dialog.
class TScriptedDialogs : public IAppDialogs {
 public:
  struct Call {
    std::string kind;
    std::string title;
    std::string filter;
    std::string preset;
  };
  std::optional<std::string> OpenFileName(const std::string& title, const std::string& filter) override {
    calls.push_back({"open", title, filter, ""});
    return Next(opens);
  }
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& filter,
                                          const std::string& preset) override {
    calls.push_back({"save", title, filter, preset});
    return Next(saves);
  }
  std::optional<TFont> ChooseFont(const TFont&) override {
    calls.push_back({"font", "", "", ""});
    auto f = font;
    font.reset();
    return f;
  }
  void PrinterSetup() override { calls.push_back({"printer", "", "", ""}); }
  // Recorded with the items joined by '|' as the filter, the label and the preset item as the preset.
  std::optional<std::size_t> ChooseItem(const std::string& title, const std::string& label,
                                        const std::vector<std::string>& items, std::size_t preset) override {
    std::string joined;
    for (const auto& i : items) joined += (joined.empty() ? "" : "|") + i;
    calls.push_back({"choose", title, joined, label + "|" + items.at(preset)});
    if (choices.empty()) return std::nullopt;
    const auto c = choices.front();
    choices.pop_front();
    return c;
  }

  std::deque<std::optional<std::string>> opens;
  std::deque<std::optional<std::string>> saves;
  std::optional<TFont> font;
  std::deque<std::optional<std::size_t>> choices;
  std::vector<Call> calls;

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
  }
};

// A shown main window with scripted dialogs and recorded message boxes; the mouse is
// driven on the surface's host widget.
class AppFixture : public ::testing::Test {
 protected:
  AppFixture() : scope_(messages), form(std::make_unique<TSDIAppForm>(&dialogs)) {
    form->resize(1000, 800);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  ~AppFixture() override {
    // Closing asks the question; a test that left entities answers it here.
    if (form) form->hide();
  }

  TDrawingSurface& Surface() { return form->Surface(); }
  QWidget* Host() { return &form->SurfaceWidget(); }

  void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mousePress(Host(), b, m, p);
  }
  void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mouseRelease(Host(), b, m, p);
  }
  void Move(QPoint p) { QTest::mouseMove(Host(), p); }
  void Click(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    Press(p, Qt::LeftButton, m);
    Release(p, Qt::LeftButton, m);
  }
  // A drag as a hand makes it: press, a few moves on the way, release at the end.
  void Drag(QPoint from, QPoint to) {
    Press(from);
    for (int i = 1; i <= 4; ++i) Move(from + (to - from) * i / 4);
    Release(to);
  }
  static QPoint Centre(const TGraphicControl& c) {
    return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2};
  }

  // Places an entity with the Entity Tool button at a client point.
  TEntity* PlaceEntity(QPoint at) {
    QTest::mouseClick(form->Button("EntityBtn"), Qt::LeftButton);
    Press(at);
    Release(at);
    return Surface().Entities.Object(static_cast<std::ptrdiff_t>(Surface().Entities.Count()) - 1);
  }
  TRelation* DrawRelation(TEntity* parent, TEntity* child, const char* button = "RelationManyBtn") {
    QTest::mouseClick(form->Button(button), Qt::LeftButton);
    Click(Centre(*parent));
    Click(Centre(*child));
    return Surface().Relations.Object(static_cast<std::ptrdiff_t>(Surface().Relations.Count()) - 1);
  }

  TRecordingMessageService messages;
  TScriptedDialogs dialogs;

 private:
  TScopedMessageService scope_;

 protected:
  std::unique_ptr<TSDIAppForm> form;
};

}  // namespace tavix::test
