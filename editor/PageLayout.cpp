/*
 * Small builders for the editor's pages, each returning a widget or layout made without a parent,
 * except the page column, which is installed on its page at once; the caller must place the others
 * so that Qt takes ownership.
 */
#include "editor/PageLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavix {

QVBoxLayout* PageColumnLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  return layout;
}

QWidget* TopBand(std::initializer_list<QWidget*> widgets) {
  auto* band = new QWidget;
  band->setFixedHeight(41);
  auto* layout = new QHBoxLayout(band);
  layout->setContentsMargins(10, 0, kSideMargin, 0);
  layout->setSpacing(4);
  bool first = true;
  for (QWidget* w : widgets) {
    // A caption after the first pair keeps a gap from the box before it.
    if (!first && qobject_cast<QLabel*>(w)) layout->addSpacing(6);
    layout->addWidget(w);
    first = false;
  }
  // The stretch takes the spare width, keeping the widgets together at the left.
  layout->addStretch(1);
  return band;
}

QLabel* Caption(const char* text, Qt::Alignment alignment) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setAlignment(alignment);
  return label;
}

QPlainTextEdit* NewMemo(bool wrap) {
  auto* memo = new QPlainTextEdit;
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Tab moves to the next field instead of typing a tab character.
  memo->setTabChangesFocus(true);
  return memo;
}

QBoxLayout* Columns(QLayout* left, int leftWidth, int spacer, QLayout* right) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  row->setSpacing(0);
  auto* leftPanel = new QWidget;
  leftPanel->setFixedWidth(leftWidth);
  // The row already supplies the outer margins, so the left layout's own would indent its contents
  // twice.
  left->setContentsMargins(0, 0, 0, 0);
  leftPanel->setLayout(left);
  row->addWidget(leftPanel);
  row->addSpacing(spacer);
  // Only the right side has a stretch factor, so it takes up all extra width.
  row->addLayout(right, 1);
  return row;
}

}  // namespace tavix
