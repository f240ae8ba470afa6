/*
 * Lists the names of one kind of diagram object and deletes an object by its position. Both
 * functions follow the order of the diagram's own lists, so a row of ObjectListTexts is the index
 * DeleteFoundObject expects.
 */
#include "reports/FindList.h"

#include "model/Diagram.h"

namespace tavix {

namespace {
template <class T>
std::vector<std::string> Texts(const TNameList<T>& list) {
  std::vector<std::string> texts;
  texts.reserve(list.Count());
  for (const auto& entry : list) texts.push_back(entry.Text);
  return texts;
}

template <class T>
bool InList(const TNameList<T>& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.Count();
}
}  // namespace

std::vector<std::string> ObjectListTexts(const TDiagram& diagram, int typePosition) {
  // These numbers must keep the order of kObjectTypes, because DeleteFoundObject chooses the same
  // lists by the names in that array.
  switch (typePosition) {
    case 0:
      return Texts(diagram.Domains);
    case 1:
      return Texts(diagram.Entities);
    case 2:
      return Texts(diagram.Relations);
    case 3:
      return Texts(diagram.Labels);
    default:
      return {};
  }
}

bool DeleteFoundObject(TDiagram& diagram, const std::string& objectType, int index) {
  // The diagram may have changed since the list was filled; a stale position is ignored.
  if (objectType == kObjectTypes[0] && InList(diagram.Domains, index)) {
    diagram.DeleteDomain(index);
  } else if (objectType == kObjectTypes[1] && InList(diagram.Entities, index)) {
    diagram.DeleteEntity(index);
  } else if (objectType == kObjectTypes[2] && InList(diagram.Relations, index)) {
    diagram.DeleteRelation(index);
  } else if (objectType == kObjectTypes[3] && InList(diagram.Labels, index)) {
    diagram.DeleteLabel(index);
  } else {
    // Reached for an unknown type and also for a known type whose index is outside its list.
    return false;
  }
  return true;
}

}  // namespace tavix
