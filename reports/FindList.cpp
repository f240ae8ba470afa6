#include "reports/FindList.h"

#include "surface/DrawingSurface.h"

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

std::vector<std::string> ObjectListTexts(const TDrawingSurface& surface, int typePosition) {
  switch (typePosition) {
    case 0:
      return Texts(surface.Domains);
    case 1:
      return Texts(surface.Entities);
    case 2:
      return Texts(surface.Relations);
    case 3:
      return Texts(surface.Labels);
    default:
      return {};
  }
}

bool DeleteFoundObject(TDrawingSurface& surface, const std::string& objectType, int index) {
  // The surface may have changed since the list was filled; a stale position is ignored.
  if (objectType == kObjectTypes[0] && InList(surface.Domains, index)) {
    surface.DeleteDomain(index);
  } else if (objectType == kObjectTypes[1] && InList(surface.Entities, index)) {
    surface.DeleteEntity(index);
  } else if (objectType == kObjectTypes[2] && InList(surface.Relations, index)) {
    surface.DeleteRelation(index);
  } else if (objectType == kObjectTypes[3] && InList(surface.Labels, index)) {
    surface.DeleteLabel(index);
  } else {
    return false;
  }
  return true;
}

}  // namespace tavix
