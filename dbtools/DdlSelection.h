#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/NameList.h"

namespace tavix {

class TEntity;

// The entity names a build covers, brought up to date before each showing of a build
// dialog: the first time it is every entity, in list order; afterwards names that no
// longer belong to an entity are dropped (last first) and new entities are not added.
void PrepareSelection(std::vector<std::string>& selection, bool firstTime,
                      const TNameList<TEntity>& entities);

struct TFilterButtonState {
  std::string Caption;
  bool OkEnabled = false;
};

// The filter button for k selected of n entities; `allCaption` is "All Tables" or "All Forms".
TFilterButtonState FilterButtonState(std::size_t k, std::size_t n, const std::string& allCaption);

struct TFilterLists {
  std::vector<std::string> Available;
  std::vector<std::string> Selected;
};

// The objects filter's two lists: the selection's names that are entity names (ASCII case
// folded) go to Selected, the rest of the entities stay Available; other names are dropped.
TFilterLists LoadFilterLists(const std::vector<std::string>& entityNames,
                             const std::vector<std::string>& selection);

// The entry texts of a name list.
template <class T>
std::vector<std::string> ListTexts(const TNameList<T>& list) {
  std::vector<std::string> out;
  out.reserve(list.Count());
  for (const auto& entry : list) out.push_back(entry.Text);
  return out;
}

}  // namespace tavix
