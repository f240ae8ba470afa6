#include "editor/NameBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <memory>
#include <utility>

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

void ShowItemOf(QComboBox* box, const void* object) {
  const int found = SelectItemByObject(box, object);
  if (found >= 0) box->setEditText(box->itemText(found));
}

namespace {

// Takes Escape in a name box's field before it reaches the box or the window.
class TEscapeFilter : public QObject {
 public:
  TEscapeFilter(QObject* parent, std::function<void()> escape)
      : QObject(parent), escape_(std::move(escape)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      escape_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> escape_;
};

}  // namespace

void SetUpNameBox(QComboBox* box, int width, const std::function<void()>& commit,
                  const std::function<void()>& select, const std::function<void()>& restore) {
  box->setEditable(true);
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  // Full width when there is room; a little narrower beside a second field at the default
  // window size with a wide font.
  box->setMinimumWidth(width - 25);
  box->setMaximumWidth(width);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A name typed on the way to another ("Custome" on the way to "Customer") is no rename:
  // the edit ends on Enter or when the field loses the focus. activated is the user's pick
  // (the box also reports the end of an edit on the text of an item as a pick; `select`
  // and `commit` then both go to that item).
  // Only typing is committed: a name left in the box by an earlier fill may be one the
  // object no longer has (renamed elsewhere), and must not rename it back.
  auto typed = std::make_shared<bool>(false);
  QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [typed](const QString&) { *typed = true; });
  QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [typed, commit] {
    if (std::exchange(*typed, false)) commit();
  });
  QObject::connect(box, &QComboBox::activated, box, [typed, select](int) {
    *typed = false;
    select();
  });
  box->lineEdit()->installEventFilter(new TEscapeFilter(box, [typed, restore] {
    *typed = false;
    restore();
  }));
}

TCaretKeeper::TCaretKeeper(QComboBox* box) : box_(box), caret_(box->lineEdit()->cursorPosition()) {}

TCaretKeeper::~TCaretKeeper() {
  QLineEdit* edit = box_->lineEdit();
  edit->deselect();
  edit->setCursorPosition(std::min(caret_, static_cast<int>(edit->text().size())));
}

}  // namespace tavix
