#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "surface/DrawingSurface.h"

namespace tavix::test {

// Models shaped like real schemas, the same for the same arguments: modules of 3 to 40
// tables, each a tree of references with a few extra ones, some tables on their own, and
// a few hub tables (users, audit) that many tables of other modules refer to, so that
// some components grow large. About one relation per entity. Keys and 1 to 9 attributes
// per table with names and column types of varied length, so boxes differ in every mode.
class TSchemaGenerator {
 public:
  explicit TSchemaGenerator(std::uint32_t seed = 1) : state_(seed * 2654435761u + 1) {}

  void Generate(TDrawingSurface& s, int entities) {
    static const char* kWords[] = {"Id",      "Name",   "Code",   "Created",  "Amount",     "Status",
                                   "Comment", "Street", "City",   "Quantity", "UnitPrice",  "Due",
                                   "Email",   "Phone",  "Rating", "Version",  "ModifiedBy", "Region"};
    static const char* kTypes[] = {"Integer", "VarChar(40)", "Decimal(10,2)",
                                   "Date",    "Char(2)",     "VarChar(255)"};
    std::vector<TEntity*> boxes;
    for (int i = 0; i < entities; ++i) {
      auto e = std::make_unique<TEntity>(&s);
      std::string name = std::string(kWords[Next(18)]) + std::string(kWords[Next(18)]) + std::to_string(i);
      e->SetEntityName(name);
      e->SetBounds(0, 0, e->Width(), e->Height());
      TEntity* box = s.AddEntity(std::move(e));
      box->InsertKeyAttribute(0, name + "Id");
      const int attributes = 1 + static_cast<int>(Next(9));
      for (int a = 0; a < attributes; ++a) {
        box->InsertNonKeyAttribute(a, std::string(kWords[Next(18)]) + std::to_string(a));
        box->ChangeColumnType(false, a, kTypes[Next(6)]);
      }
      boxes.push_back(box);
    }
    auto relate = [&](int parent, int child) {
      auto r = std::make_unique<TRelation>(&s);
      r->Parent = boxes[static_cast<std::size_t>(parent)];
      r->Child = boxes[static_cast<std::size_t>(child)];
      r->Cardinality = Next(4) == 0 ? TCardinality::ZeroOrOne : TCardinality::ZeroOrMore;
      s.AddRelation(std::move(r));
    };
    const int hubs = entities >= 50 ? 2 : 0;
    int start = hubs;
    while (start < entities) {
      const int size = std::min(entities - start, 3 + static_cast<int>(Next(38)));
      if (size < 3 || Next(12) == 0) {  // tables on their own
        start += size < 3 ? size : 1;
        continue;
      }
      for (int i = 1; i < size; ++i) {
        const int parent = static_cast<int>(Next(static_cast<std::uint32_t>(i)));
        relate(start + parent, start + i);
        const int second = static_cast<int>(Next(static_cast<std::uint32_t>(i)));
        if (Next(6) == 0 && second != parent) relate(start + second, start + i);
      }
      if (hubs && Next(5) == 0) relate(static_cast<int>(Next(static_cast<std::uint32_t>(hubs))), start);
      start += size;
    }
  }

 private:
  std::uint32_t Next(std::uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }
  std::uint32_t state_;
};

}  // namespace tavix::test
