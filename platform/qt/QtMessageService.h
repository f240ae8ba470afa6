#pragma once

#include "platform/MessageService.h"

class QWidget;

namespace tavix {

// Modal message boxes over a parent window, with the application's title as caption.
class TQtMessageService : public IMessageService {
 public:
  explicit TQtMessageService(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }
  void Error(const std::string& text) override;
  void Information(const std::string& text) override;
  TMessageAnswer Question(const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace tavix
