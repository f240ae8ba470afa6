#pragma once

// What must hold of a diagram after every operation, checked from its public side: for
// tests that run long sequences of steps and must notice the first one that breaks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Diagram.h"
#include "platform/TextRules.h"

namespace tavix::test {

// Why a lookup in `list` disagrees with a walk over it, or empty: each text must be found
// at the first position holding it (letters folded), whether searched or looked up in the
// list's index, and lead to that position's object.
template <class T>
std::string NameListFault(const TNameList<T>& list, const std::string& what) {
  const auto count = static_cast<std::ptrdiff_t>(list.Count());
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const std::string& text = list.Text(i);
    std::ptrdiff_t first = 0;
    while (!SameText(list.Text(first), text)) ++first;
    const std::ptrdiff_t found = list.IndexOf(text);
    if (found != first)
      return what + ": \"" + text + "\" is at " + std::to_string(first) + ", found at " +
             std::to_string(found);
    if (list.Find(text) != list.Object(first)) return what + ": \"" + text + "\" finds another object";
  }
  return {};
}

// The relation's ends and foreign keys, or empty when sound: both ends are entities of the
// diagram; every entry names a key attribute of the parent, and its copy is a foreign key
// in the child's key or attributes, as the relation is primary or not.
inline std::string RelationFault(const TDiagram& diagram, const TRelation& r) {
  const std::string what = "relation \"" + r.RelationName() + "\"";
  if (!r.Parent || !diagram.Entities.Contains(r.Parent))
    return what + ": its parent is no entity of the diagram";
  if (!r.Child || !diagram.Entities.Contains(r.Child))
    return what + ": its child is no entity of the diagram";
  const TAttributeList& keys = r.ForeignKeys();
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(keys.Count()); ++i) {
    const std::string entry = what + ", foreign key \"" + keys.Text(i) + "\"";
    const TAttribute* source = r.ForeignKeySource(i);
    if (!source || !r.Parent->PrimaryKey().Contains(source))
      return entry + ": its source is no key attribute of the parent \"" + r.Parent->EntityName() + "\"";
    if (keys.Text(i) != source->Name()) return entry + ": its source is named \"" + source->Name() + "\"";
    const TAttribute* copy = keys.Object(i);
    const TAttributeList& home = r.RelateToPrimaryKey() ? r.Child->PrimaryKey() : r.Child->Attributes();
    if (!copy || !home.Contains(copy) || !copy->IsForeignKey)
      return entry + ": its copy is no foreign key of the child \"" + r.Child->EntityName() + "\"";
  }
  return {};
}

// Every relation sound and every name list of the diagram agreeing with its lookups.
inline ::testing::AssertionResult DiagramIntact(const TDiagram& diagram) {
  std::vector<std::string> faults;
  auto note = [&faults](std::string fault) {
    if (!fault.empty()) faults.push_back(std::move(fault));
  };
  note(NameListFault(diagram.Domains, "domains"));
  note(NameListFault(diagram.Entities, "entities"));
  note(NameListFault(diagram.Relations, "relations"));
  note(NameListFault(diagram.Labels, "labels"));
  for (const auto& e : diagram.Entities) {
    const std::string what = "entity \"" + e.Text + "\"";
    if (e.Text != e.Object->EntityName()) note(what + ": listed under another name than its own");
    note(NameListFault(e.Object->PrimaryKey(), what + " key"));
    note(NameListFault(e.Object->Attributes(), what + " attributes"));
  }
  for (const auto& r : diagram.Relations) {
    note(RelationFault(diagram, *r.Object));
    note(NameListFault(r.Object->ForeignKeys(), "relation \"" + r.Text + "\" foreign keys"));
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (const std::string& fault : faults) failure << fault << "\n";
  return failure;
}

}  // namespace tavix::test
