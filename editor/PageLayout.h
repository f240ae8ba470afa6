#pragma once

#include <QString>
#include <initializer_list>

class QBoxLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QVBoxLayout;
class QWidget;

namespace tavix {

// The common shape of the editor's pages: a 41-high band with captions and name boxes
// across the top, then the fields between narrow margins.
QVBoxLayout* PageColumnLayout(QWidget* page);
QWidget* TopBand(std::initializer_list<QWidget*> widgets);
QLabel* Caption(const char* text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
QPlainTextEdit* NewMemo(bool wrap = false);
// A fixed-width left column, a spacer, and a right column that takes the rest.
QBoxLayout* Columns(QLayout* left, int leftWidth, int spacer, QLayout* right);
// Margins of the field area below the band.
inline constexpr int kSideMargin = 13;

}  // namespace tavix
