#include "editor/NameBox.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "editor/AttributeLines.h"
#include "platform/TextRules.h"

namespace tavix {

QString LinesToQ(const std::vector<std::string>& lines) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) out.push_back(ToQ(line));
  return out.join(QLatin1Char('\n'));
}

std::vector<std::string> LinesOf(const QString& text) { return MemoLines(FromQ(text)); }

void LoadNameItems(QComboBox* box, std::vector<TNameItem> items) {
  const QSignalBlocker block(box);
  std::stable_sort(items.begin(), items.end(), [](const TNameItem& a, const TNameItem& b) {
    return QString::compare(ToQ(a.Text), ToQ(b.Text), Qt::CaseInsensitive) < 0;
  });
  box->clear();
  for (const TNameItem& item : items)
    box->addItem(ToQ(item.Text), QVariant::fromValue(const_cast<void*>(item.Object)));
}

namespace {

void Select(QComboBox* box, int index) {
  const QSignalBlocker block(box);
  box->setCurrentIndex(index);
}

}  // namespace

int SelectItemByText(QComboBox* box, const std::string& text) {
  int found = -1;
  for (int i = 0; i < box->count() && found < 0; ++i)
    if (SameText(FromQ(box->itemText(i)), text)) found = i;
  Select(box, found);
  return found;
}

int SelectItemByObject(QComboBox* box, const void* object) {
  int found = -1;
  for (int i = 0; i < box->count() && found < 0; ++i)
    if (box->itemData(i).value<void*>() == object) found = i;
  Select(box, found);
  return found;
}

void SetUpNameBox(QComboBox* box, int width, const std::function<void()>& change,
                  const std::function<void()>& select) {
  box->setEditable(true);
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  // Full width when there is room; a little narrower beside a second field at the default
  // window size with a wide font.
  box->setMinimumWidth(width - 25);
  box->setMaximumWidth(width);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // textEdited is the user's typing only; activated is the user's pick only (the box also
  // reports Enter on the text of an item as a pick; `select` then runs twice, to one end).
  QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [change](const QString&) { change(); });
  QObject::connect(box, &QComboBox::activated, box, [select](int) { select(); });
  QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, box, [select] { select(); });
}

TCaretKeeper::TCaretKeeper(QComboBox* box) : box_(box), caret_(box->lineEdit()->cursorPosition()) {}

TCaretKeeper::~TCaretKeeper() {
  QLineEdit* edit = box_->lineEdit();
  edit->deselect();
  edit->setCursorPosition(std::min(caret_, static_cast<int>(edit->text().size())));
}

}  // namespace tavix
