/*
 * Turns messages and questions into modal message boxes; each call blocks until the user closes
 * the box, and texts are taken as UTF-8.
 */
#include "platform/qt/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace tavix {

namespace {
QString Caption() { return QApplication::applicationDisplayName(); }
}  // namespace

void TQtMessageService::Error(const std::string& text) {
  QMessageBox::critical(parent_, Caption(), QString::fromUtf8(text), QMessageBox::Ok);
}

void TQtMessageService::Information(const std::string& text) {
  QMessageBox::information(parent_, Caption(), QString::fromUtf8(text), QMessageBox::Ok);
}

TMessageAnswer TQtMessageService::Question(const std::string& text) {
  const auto b = QMessageBox::question(parent_, Caption(), QString::fromUtf8(text),
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (b == QMessageBox::Yes) return TMessageAnswer::Yes;
  if (b == QMessageBox::No) return TMessageAnswer::No;
  // Escape or closing the window also lands here, because Qt reports the box's Cancel button for
  // both.
  return TMessageAnswer::Cancel;
}

}  // namespace tavix
