#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "surface/SurfaceFixture.h"

namespace tavix::test {

// A model with a domain, a chain of primary relations (Region -> Store -> Order), a
// self-relation on Order and names that need quotes ("Order", "Unit Price ($)"), in the
// diagram of `TBase` (a model-only one for the build, a surface for the windows).
template <class TBase>
class BuildFixtureOn : public TBase {
 protected:
  void BuildChainModel() {
    auto amount = std::make_unique<TDomain>();
    amount->SetName("Amount");
    amount->SetDataType("Decimal(12,2)");
    this->Built().AddDomain(std::move(amount));

    region = this->Entity("Region");
    this->Key(region, "Id");
    region->ChangeColumnType(true, 0, "Integer");
    this->NonKey(region, "Name")->AllowNulls = false;
    region->ChangeColumnType(false, 0, "VarChar(40)");

    store = this->Entity("Store");
    this->Key(store, "Store No");
    store->ChangeColumnType(true, 0, "Integer");
    this->Relate(region, store)->SetRelateToPrimaryKey(true);

    order = this->Entity("Order");
    this->Key(order, "Order No");
    order->ChangeColumnType(true, 0, "Integer");
    this->Relate(store, order)->SetRelateToPrimaryKey(true);
    this->NonKey(order, "Unit Price ($)");
    order->ChangeColumnType(false, 0, "Amount");
    this->Relate(order, order);
  }

  std::vector<std::string> AllNames() const {
    std::vector<std::string> out;
    for (const auto& e : this->Built().Entities) out.push_back(e.Text);
    return out;
  }

  TEntity* region = nullptr;
  TEntity* store = nullptr;
  TEntity* order = nullptr;
};

using BuildFixture = BuildFixtureOn<ModelFixture>;
using BuildSurfaceFixture = BuildFixtureOn<SurfaceFixture>;

// A fresh folder under the system temp folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavix-dbbuild-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tavix::test
