/*
 * Splits memo text into lines and carries changed lines into one of an entity's two attribute
 * lists. The number of non-empty lines decides the way: when it equals the number of attributes,
 * names are changed by position, otherwise attributes are deleted and inserted by name.
 * Foreign-key attributes are left as they are, and the returned TLineRepair tells the caller what
 * its memo must show again.
 */
#include "editor/AttributeLines.h"

#include <algorithm>

#include "model/ErUnit.h"
#include "platform/TextRules.h"

namespace tavix {

std::vector<std::string> MemoLines(std::string_view text) {
  return SplitLines(text, {.FinalBreakEndsText = true});
}

namespace {

const TAttributeList& ListOf(const TEntity& entity, bool isKey) {
  return isKey ? entity.PrimaryKey() : entity.Attributes();
}

bool HasLine(const std::vector<std::string>& lines, const std::string& name) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return SameText(l, name); });
}

void Delete(TEntity& entity, bool isKey, std::ptrdiff_t position) {
  isKey ? entity.DeleteKeyAttribute(position) : entity.DeleteNonKeyAttribute(position);
}

void Rename(TEntity& entity, bool isKey, std::ptrdiff_t position, const std::string& name) {
  isKey ? entity.RenameKeyAttribute(position, name) : entity.RenameNonKeyAttribute(position, name);
}

void Insert(TEntity& entity, bool isKey, std::ptrdiff_t position, const std::string& name) {
  isKey ? entity.InsertKeyAttribute(position, name) : entity.InsertNonKeyAttribute(position, name);
}

}  // namespace

TLineRepair ApplyAttributeLines(TEntity& entity, bool isKey, const std::vector<std::string>& lines) {
  TLineRepair repair;
  const auto count = static_cast<std::ptrdiff_t>(ListOf(entity, isKey).Count());
  std::vector<std::size_t> filled;  // indices of the non-empty lines
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) filled.push_back(i);
  if (static_cast<std::ptrdiff_t>(filled.size()) == count) {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      const std::size_t index = filled[static_cast<std::size_t>(i)];
      const std::string& line = lines[index];
      const TAttribute& a = *ListOf(entity, isKey).Object(i);
      if (a.IsForeignKey) {
        // Compared exactly, so even a change of letter case in a copy's line is put back.
        if (line != a.Name()) repair.Restore.emplace_back(index, a.Name());
      } else if (!SameText(line, ListOf(entity, isKey).Text(i))) {
        Rename(entity, isKey, i, line);
      }
    }
    return repair;
  }
  // Runs from the back so that a deletion does not shift the positions still to be visited.
  for (std::ptrdiff_t i = count - 1; i >= 0; --i) {
    if (HasLine(lines, ListOf(entity, isKey).Text(i))) continue;
    if (ListOf(entity, isKey).Object(i)->IsForeignKey)
      repair.Reload = true;
    else
      Delete(entity, isKey, i);
  }
  // The place among the non-empty lines. With attributes A, C and lines A, B, C, A is found, k
  // becomes 1 and B is inserted there.
  std::ptrdiff_t k = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (ListOf(entity, isKey).IndexOf(line) < 0) {
      // Repeated lines or kept foreign-key copies can put k past the end of the list;
      // the new attribute then goes last instead of failing.
      const auto end = static_cast<std::ptrdiff_t>(ListOf(entity, isKey).Count());
      Insert(entity, isKey, std::min(k, end), line);
    }
    ++k;
  }
  return repair;
}

}  // namespace tavix
