#pragma once

#include <QPlainTextEdit>

namespace tavix {

// A memo that takes at most MaxLength characters (a line break counts as one) and, without
// WantReturns, no line breaks: Enter starts no new line and pasted breaks become blanks.
class TLimitedMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  TLimitedMemo(int maxLength, bool wantReturns, QWidget* parent = nullptr);

  int MaxLength() const { return max_length_; }
  bool WantReturns() const { return want_returns_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Characters that may still be added in place of the current selection.
  int Room() const;

  int max_length_;
  bool want_returns_;
};

}  // namespace tavix
