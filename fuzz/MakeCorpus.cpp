// Writes the fuzzer's seed corpus: a few varied diagrams, as the writer writes them.
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagramfile/ErFile.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace {

using namespace tavix;

// The name is set before AddEntity because the list files the entity under the name it has then,
// and the builders look entities up by it later. An unnamed entity would be given a counter name
// instead.
TEntity* Entity(TDrawingSurface& s, const std::string& name, int left, int top) {
  auto e = std::make_unique<TEntity>(&s);
  e->SetEntityName(name);
  e->SetBounds(left, top, 0, 0);
  return s.AddEntity(std::move(e));
}

// Parent and Child must be set before AddRelation, which indexes the relation under both and
// migrates the parent's keys. The primary-key choice is made only once the relation has joined the
// diagram.
TRelation* Relate(TDrawingSurface& s, TEntity* parent, TEntity* child, int cardinality, bool primary) {
  auto r = std::make_unique<TRelation>(&s);
  r->Parent = parent;
  r->Child = child;
  r->Cardinality = static_cast<TCardinality>(cardinality);
  TRelation* added = s.AddRelation(std::move(r));
  added->SetDetached(false);
  if (primary) added->SetRelateToPrimaryKey(true);
  return added;
}

void Sales(TDrawingSurface& s) {
  auto d = std::make_unique<TDomain>();
  d->SetName("Money");
  d->SetDataType("Decimal(10,2)");
  d->Description = {"Amounts of money"};
  s.AddDomain(std::move(d));
  TEntity* customer = Entity(s, "Customer", 20, 30);
  customer->InsertKeyAttribute(0, "Id");
  customer->InsertNonKeyAttribute(0, "Name");
  TEntity* order = Entity(s, "Order", 200, 30);
  order->InsertKeyAttribute(0, "Number");
  // The column type names the domain added at the top of this function.
  order->InsertNonKeyAttribute(0, "Amount")->SetColumnType("Money");
  Relate(s, customer, order, 3, false)->Description = {"places"};
  auto l = std::make_unique<TTextLabel>();
  l->SetCaption("Sales model\r\nsecond line");
  l->SetBounds(20, 120, 0, 0);
  s.AddLabel(std::move(l));
}

void Chain(TDrawingSurface& s) {
  TEntity* prev = nullptr;
  int x = 10;
  for (const char* n : {"Region", "Store", "Sale", "Sale Line"}) {
    TEntity* e = Entity(s, n, x, 40);
    e->InsertKeyAttribute(0, std::string(n) + "No");
    e->Description = {std::string("about ") + n};
    if (prev) Relate(s, prev, e, 1, true);
    prev = e;
    x += 160;
  }
  TEntity* store = s.Entities.Find("Store");
  // Store inserts one key column itself, so position 1 exists only because the primary relation
  // from Region brought a copy. The rename therefore has to follow the loop.
  store->RenameKeyAttribute(1, "StoreRegion");
  store->PrimaryKey().Object(1)->AllowNulls = false;
  // Closes the chain into a cycle, through a relation that is not primary.
  Relate(s, s.Entities.Find("Sale Line"), s.Entities.Find("Region"), 0, false);
  // A relation from an entity to itself, so the diagram indexes it under Store both as parent and
  // as child.
  Relate(s, store, store, 2, false);
}

// A chain of primary relations, each entity with a key of its own, so that the copies grow
// with the square of the length.
void KeyChain(TDrawingSurface& s, int length) {
  TEntity* prev = nullptr;
  for (int i = 0; i < length; ++i) {
    TEntity* e = Entity(s, "C" + std::to_string(i), 10 + 20 * i, 10 + 20 * i);
    e->InsertKeyAttribute(0, "K" + std::to_string(i));
    // Entity i ends up with i copied keys: a length of 12 gives 0 + 1 + ... + 11 = 66 copies, and
    // 48 gives 1128.
    if (prev) Relate(s, prev, e, 3, true);
    prev = e;
  }
}

// Each entity the child, by primary relations, of the two before it: the copies grow as
// the Fibonacci numbers.
void Fan(TDrawingSurface& s, int length) {
  for (int i = 0; i < length; ++i) {
    TEntity* e = Entity(s, "F" + std::to_string(i), 10 + 30 * i, 40 + 10 * (i % 2));
    e->InsertKeyAttribute(0, "K" + std::to_string(i));
    // The second bound keeps the position from going below zero: entity 0 gets no parent, entity 1
    // gets one, and later ones get two.
    for (int back = 1; back <= 2 && back <= i; ++back)
      Relate(s, s.Entities.Object(i - back), e, back == 1 ? 3 : 1, true);
  }
}

void Zoomed(TDrawingSurface& s) {
  Sales(s);
  s.ZoomBy(5, 4);
  s.ZoomBy(5, 4);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus DIR\n");
    return 2;
  }
  // Each name becomes both the file name and the diagram's name.
  const std::vector<std::pair<std::string, std::function<void(TDrawingSurface&)>>> diagrams = {
      {"empty", [](TDrawingSurface&) {}},
      {"sales", Sales},
      {"chain", Chain},
      {"zoomed", Zoomed},
      // Key columns read taking nulls: the list after the labels.
      {"nullable-keys",
       [](TDrawingSurface& s) {
         Chain(s);
         s.Entities.Find("Store")->PrimaryKey().Object(0)->NullableKey = true;
         // Position 2 holds a key column only because Chain's primary relations have filled Sale
         // Line's key.
         s.Entities.Find("Sale Line")->PrimaryKey().Object(2)->NullableKey = true;
       }},
      // Up to the 64 KB the fuzzer tries.
      {"key-chain-12", [](TDrawingSurface& s) { KeyChain(s, 12); }},
      {"key-chain-48", [](TDrawingSurface& s) { KeyChain(s, 48); }},
      {"fan-8", [](TDrawingSurface& s) { Fan(s, 8); }},
      {"fan-13", [](TDrawingSurface& s) { Fan(s, 13); }},
  };
  for (const auto& [name, build] : diagrams) {
    // Declared before the surface so that it is destroyed after it, as the surface is given its
    // address.
    TRecordingCanvas canvas;
    TDrawingSurface s;
    s.SetMeasureCanvas(&canvas);
    s.SetSize(768, 960);
    s.DiagramName = name;
    build(s);
    std::string text = WriteDiagram(s, 35000.5);
    // Binary mode keeps the CR LF pairs as written on every platform. The directory must already
    // exist, since the stream creates none.
    std::ofstream(std::string(argv[1]) + "/" + name + ".ERD", std::ios::binary) << text;
    // The older header, which has no order section.
    if (name == "chain") {
      TRecordingCanvas c2;
      TDrawingSurface old;
      old.SetMeasureCanvas(&c2);
      text.replace(0, 8, "V1.00-KT");
      // Both searches depend on what Chain builds: four entities with Region first, and no labels.
      // A change there must be matched here.
      const auto order = text.rfind("\r\n4\r\nRegion\r\n");
      const auto labels = text.rfind("\r\n0\r\n");
      // The cut starts at the line break before the 4 and stops at the one before the 0, so one
      // break still separates the neighbours.
      if (order != std::string::npos && labels != std::string::npos) text.erase(order, labels - order);
      std::ofstream(std::string(argv[1]) + "/chain-old.ERD", std::ios::binary) << text;
    }
  }
  return 0;
}
