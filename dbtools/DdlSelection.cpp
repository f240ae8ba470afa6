/*
 * Keeps the list of entity names a build covers in step with the model and splits it into the two
 * lists of the filter.
 */
#include "dbtools/DdlSelection.h"

#include <algorithm>

#include "platform/TextRules.h"

namespace tavix {

void PrepareSelection(std::vector<std::string>& selection, bool firstTime,
                      const TNameList<TEntity>& entities) {
  if (firstTime) {
    selection = ListTexts(entities);
    return;
  }
  for (std::size_t i = selection.size(); i-- > 0;)
    if (entities.IndexOf(selection[i]) < 0)
      selection.erase(selection.begin() + static_cast<std::ptrdiff_t>(i));
}

TFilterButtonState FilterButtonState(std::size_t k, std::size_t n, const std::string& allCaption) {
  // Zero is tested first, so 0 of 0 gives "None of 0" with OK disabled, not the caption for all.
  if (k == 0) return {"None of " + std::to_string(n), false};
  if (k == n) return {allCaption, true};
  return {std::to_string(k) + " of " + std::to_string(n), true};
}

TFilterLists LoadFilterLists(const std::vector<std::string>& entityNames,
                             const std::vector<std::string>& selection) {
  TFilterLists lists{entityNames, {}};
  for (const auto& name : selection) {
    auto it = std::find_if(lists.Available.begin(), lists.Available.end(),
                           [&](const std::string& a) { return SameText(a, name); });
    // A matched name has left Available, so a repeat of it in the selection ends here; Selected
    // keeps the selection's order but takes the entity's spelling.
    if (it == lists.Available.end()) continue;
    lists.Selected.push_back(*it);
    lists.Available.erase(it);
  }
  return lists;
}

}  // namespace tavix
