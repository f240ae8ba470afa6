#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/NameList.h"

namespace tavix {

inline QString ToQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
inline std::string FromQ(const QString& text) { return text.toStdString(); }

// Memo lines as the editor counts them (no empty line after a final break), joined with LF
// for a plain-text control.
QString LinesToQ(const std::vector<std::string>& lines);
std::vector<std::string> LinesOf(const QString& text);

// Items of a sorted name box: (text, object) pairs shown in case-insensitive order, the
// object kept in the item's data.
struct TNameItem {
  std::string Text;
  const void* Object;
};
void LoadNameItems(QComboBox* box, std::vector<TNameItem> items);

template <class T>
void LoadNameBox(QComboBox* box, const TNameList<T>& list) {
  std::vector<TNameItem> items;
  items.reserve(list.Count());
  for (const auto& entry : list) items.push_back({entry.Text, entry.Object});
  LoadNameItems(box, std::move(items));
}

// Selects the first item whose text equals `text` ignoring ASCII case, or none. Returns
// the index selected, or -1.
int SelectItemByText(QComboBox* box, const std::string& text);
// Selects the item holding `object`, or none.
int SelectItemByObject(QComboBox* box, const void* object);
// Selects the item holding `object` and shows its text again in the box's field, whatever
// was typed there.
void ShowItemOf(QComboBox* box, const void* object);
// An editable name box: no completion (it would type ahead of the user), no items added on
// Enter. What is typed changes nothing until the edit ends: `commit` runs on Enter and when
// the field loses the focus, `select` on every pick from the list, `restore` on Escape;
// none runs on the editor's own fills.
void SetUpNameBox(QComboBox* box, int width, const std::function<void()>& commit,
                  const std::function<void()>& select, const std::function<void()>& restore);

// Keeps the caret of a name box where it was while its handler refills the box.
class TCaretKeeper {
 public:
  explicit TCaretKeeper(QComboBox* box);
  ~TCaretKeeper();
  TCaretKeeper(const TCaretKeeper&) = delete;
  TCaretKeeper& operator=(const TCaretKeeper&) = delete;

 private:
  QComboBox* box_;
  int caret_;
};

}  // namespace tavix
