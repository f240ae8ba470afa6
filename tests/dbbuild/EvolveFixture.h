/*
 * Supplies the models and the list of single changes that schema comparison tests draw on. A test
 * fills two TModel objects with BuildBaseModel, applies a case's change to one of them and
 * compares the two. The case also carries the renames to announce, the difference lines to expect
 * and whether the script loses data, and OptionsOf turns its renames into compare options. The
 * changes look up tables, columns and the domain by the names the base model gives them, so that
 * model and the cases must be edited together.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbtools/SchemaDiff.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {

// One model on a surface of its own, made through the model's operations.
class TModel {
 public:
  // The surface keeps a pointer to the canvas, so the canvas has to live as long as the surface
  // does.
  TModel() { surface.SetMeasureCanvas(&canvas); }
  // The surface takes ownership; the returned pointer is for further building and stays the
  // surface's.
  TEntity* Entity(const std::string& name) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName(name);
    return surface.AddEntity(std::move(e));
  }
  TEntity* Find(const std::string& name) { return surface.Entities.Find(name); }
  static TAttribute* Key(TEntity* e, const std::string& name, const std::string& type) {
    // The count before the insertion is the index of the new last column, so the same number
    // serves to insert it and to set its type. On Memo, with MemoId as its one key column, `at` is
    // 1 and Line becomes the second.
    const auto at = static_cast<std::ptrdiff_t>(e->PrimaryKey().Count());
    TAttribute* a = e->InsertKeyAttribute(at, name);
    e->ChangeColumnType(true, at, type);
    a->AllowNulls = false;
    return a;
  }
  // Works as Key does, on the list of non-key columns: the false passed to ChangeColumnType
  // selects that list.
  static TAttribute* Column(TEntity* e, const std::string& name, const std::string& type, bool nulls = true) {
    const auto at = static_cast<std::ptrdiff_t>(e->Attributes().Count());
    TAttribute* a = e->InsertNonKeyAttribute(at, name);
    e->ChangeColumnType(false, at, type);
    a->AllowNulls = nulls;
    return a;
  }
  // Relating brings the parent's key into the child as a column: Customer to Memo adds
  // Memo.CustomerId, as the AddForeignKey case expects. Give the parent its key first, as the base
  // model does.
  TRelation* Relate(TEntity* parent, TEntity* child) {
    auto r = std::make_unique<TRelation>(&surface);
    r->Parent = parent;
    r->Child = child;
    r->Cardinality = TCardinality::ZeroOrMore;
    TRelation* added = surface.AddRelation(std::move(r));
    added->SetDetached(false);
    return added;
  }
  static std::ptrdiff_t Position(const TAttributeList& list, const std::string& name) { return list.IndexOf(name); }

  // Declared before the surface so that it is built first and destroyed last; the surface points
  // to it.
  TRecordingCanvas canvas;
  TDrawingSurface surface;
};

// The model both sides start from: Customer 1-n Order, and Memo on its own with a column
// of the domain Code.
inline void BuildBaseModel(TModel& m) {
  // The domain goes in before Memo.Tag names it as its type.
  auto code = std::make_unique<TDomain>();
  code->SetName("Code");
  code->SetDataType("VarChar(8)");
  m.surface.AddDomain(std::move(code));
  TEntity* customer = m.Entity("Customer");
  TModel::Key(customer, "CustomerId", "Integer");
  // Name refuses nulls and Fax takes them, so AllowNulls and RefuseNulls each have a column to
  // turn round.
  TModel::Column(customer, "Name", "VarChar(40)", false);
  TModel::Column(customer, "Fax", "VarChar(20)");
  TEntity* order = m.Entity("Order");
  TModel::Key(order, "OrderNo", "Integer");
  TModel::Column(order, "Note", "VarChar(30)");
  // The only relation of the base model, hence index 0 in the DropForeignKey case. A relation
  // added before it would make that case drop the wrong one.
  m.Relate(customer, order);
  TEntity* memo = m.Entity("Memo");
  TModel::Key(memo, "MemoId", "Integer");
  // Not null from the start, so moving Line into the key in the PrimaryKey case leaves its
  // nullability as it was and only the key differs.
  TModel::Column(memo, "Line", "Integer", false);
  TModel::Column(memo, "Body", "Text");
  TModel::Column(memo, "Tag", "Code");
}

// One kind of change: what it does to the new model, the renames it names, the
// differences it makes and whether its script drops data.
struct TChangeCase {
  // Tests pick cases by this name, and a lookup that finds no match applies nothing without an
  // error, so a renamed case must be renamed there too.
  const char* name;
  // Expects a model already filled by BuildBaseModel.
  std::function<void(TModel&)> change;
  // Written as Table=New or Table.Column=New, the form --rename takes. A rename has to be
  // announced, since the two models alone show one name gone and another come.
  std::vector<std::string> renames;
  // One change can make several lines: a new type for the domain Code also changes Memo.Tag, which
  // uses it. Lines about columns stand before those about foreign keys and domains.
  std::vector<std::string> lines;
  // True also where the loss is a side effect: dropping the foreign key of Order takes its
  // CustomerId column along.
  bool destructive;
};

// Built on the first call and shared after that, so the reference stays valid until the program
// ends. Several cases can be applied to one model in turn, as long as none removes or renames what
// a later one looks up.
inline const std::vector<TChangeCase>& ChangeCases() {
  static const std::vector<TChangeCase> cases = {
      {"AddTable",
       [](TModel& m) { TModel::Key(m.Entity("Invoice"), "InvoiceNo", "Integer"); },
       {},
       {"Table added: Invoice"},
       false},
      {"DropTable",
       [](TModel& m) { m.surface.DeleteEntity(m.surface.Entities.IndexOf("Memo")); },
       {},
       {"Table dropped: Memo"},
       true},
      {"RenameTable",
       [](TModel& m) { m.surface.RenameEntity(m.surface.Entities.IndexOf("Customer"), "Client"); },
       {"Customer=Client"},
       {"Table renamed: Customer to Client"},
       false},
      {"AddColumn",
       [](TModel& m) { TModel::Column(m.Find("Customer"), "Email", "VarChar(80)"); },
       {},
       {"Column added: Customer.Email VarChar(80) null"},
       false},
      {"DropColumn",
       [](TModel& m) {
         // The index is looked up by name at the moment of the change, so it holds even when
         // columns were added before it.
         TEntity* c = m.Find("Customer");
         c->DeleteNonKeyAttribute(TModel::Position(c->Attributes(), "Fax"));
       },
       {},
       {"Column dropped: Customer.Fax"},
       true},
      {"RenameColumn",
       [](TModel& m) {
         TEntity* c = m.Find("Customer");
         c->RenameNonKeyAttribute(TModel::Position(c->Attributes(), "Name"), "FullName");
       },
       {"Customer.Name=FullName"},
       {"Column renamed: Customer.Name to FullName"},
       false},
      {"WidenType",
       [](TModel& m) {
         TEntity* c = m.Find("Customer");
         c->ChangeColumnType(false, TModel::Position(c->Attributes(), "Name"), "VarChar(80)");
       },
       {},
       {"Column type changed: Customer.Name VarChar(40) to VarChar(80)"},
       false},
      {"NarrowType",
       [](TModel& m) {
         // Going from 20 to 10 characters cannot keep a longer value, hence the narrowing mark and
         // the destructive flag; the step from 40 to 80 above has neither.
         TEntity* c = m.Find("Customer");
         c->ChangeColumnType(false, TModel::Position(c->Attributes(), "Fax"), "VarChar(10)");
       },
       {},
       {"Column type changed: Customer.Fax VarChar(20) to VarChar(10) (narrowing)"},
       true},
      // Widenings keep every value: not destructive.
      {"WidenInteger",
       [](TModel& m) {
         TEntity* memo = m.Find("Memo");
         memo->ChangeColumnType(false, TModel::Position(memo->Attributes(), "Line"), "BigInt");
       },
       {},
       {"Column type changed: Memo.Line Integer to BigInt"},
       false},
      {"WidenToText",
       [](TModel& m) {
         TEntity* c = m.Find("Customer");
         c->ChangeColumnType(false, TModel::Position(c->Attributes(), "Fax"), "Text");
       },
       {},
       {"Column type changed: Customer.Fax VarChar(20) to Text"},
       false},
      {"AllowNulls",
       [](TModel& m) {
         TEntity* c = m.Find("Customer");
         c->Attributes().Object(TModel::Position(c->Attributes(), "Name"))->AllowNulls = true;
       },
       {},
       {"Column nullability changed: Customer.Name not null to null"},
       false},
      {"RefuseNulls",
       [](TModel& m) {
         TEntity* c = m.Find("Customer");
         c->Attributes().Object(TModel::Position(c->Attributes(), "Fax"))->AllowNulls = false;
       },
       {},
       {"Column nullability changed: Customer.Fax null to not null"},
       false},
      {"PrimaryKey",
       [](TModel& m) {
         // Line leaves the non-key list before it joins the key, so the entity never holds two
         // columns of that name. Key appends, which gives the order (MemoId, Line).
         TEntity* memo = m.Find("Memo");
         memo->DeleteNonKeyAttribute(TModel::Position(memo->Attributes(), "Line"));
         TModel::Key(memo, "Line", "Integer");
       },
       {},
       {"Primary key changed: Memo (MemoId) to (MemoId, Line)"},
       false},
      {"AddForeignKey",
       [](TModel& m) { m.Relate(m.Find("Customer"), m.Find("Memo")); },
       {},
       {"Column added: Memo.CustomerId Integer null",
        "Foreign key added: Memo (CustomerId) references Customer (CustomerId)"},
       false},
      {"DropForeignKey",
       [](TModel& m) { m.surface.DeleteRelation(0); },
       {},
       {"Column dropped: Order.CustomerId",
        "Foreign key dropped: Order (CustomerId) references Customer (CustomerId)"},
       true},
      {"AddDomain",
       [](TModel& m) {
         auto d = std::make_unique<TDomain>();
         d->SetName("Amount");
         d->SetDataType("Decimal(12,2)");
         m.surface.AddDomain(std::move(d));
         // A domain that a column uses is reported along with the column: one line for Order.Price
         // and one for Amount.
         TModel::Column(m.Find("Order"), "Price", "Amount");
       },
       {},
       {"Column added: Order.Price Amount null", "Domain added: Amount Decimal(12,2)"},
       false},
      {"ChangeDomain",
       [](TModel& m) { m.surface.Domains.Find("Code")->SetDataType("VarChar(16)"); },
       {},
       {"Column type changed: Memo.Tag Code = VarChar(8) to Code = VarChar(16)",
        "Domain changed: Code VarChar(8) to VarChar(16)"},
       false},
      {"AddEnum",
       [](TModel& m) {
         auto d = std::make_unique<TDomain>();
         d->SetName("Status");
         d->SetDataType("Enum('open','closed')");
         m.surface.AddDomain(std::move(d));
         TModel::Column(m.Find("Order"), "State", "Status");
       },
       {},
       {"Column added: Order.State Status null", "Domain added: Status Enum('open','closed')"},
       false},
      {"DomainRule",
       [](TModel& m) { m.surface.Domains.Find("Code")->SetValidationRule("VALUE <> ''"); },
       {},
       {"Domain rule changed: Code \"\" to \"VALUE <> ''\""},
       false},
      {"NarrowDomain",
       [](TModel& m) { m.surface.Domains.Find("Code")->SetDataType("VarChar(4)"); },
       {},
       {"Column type changed: Memo.Tag Code = VarChar(8) to Code = VarChar(4) (narrowing)",
        "Domain changed: Code VarChar(8) to VarChar(4)"},
       true},
  };
  return cases;
}

// A case without renames leaves the rename list empty, and an empty `target` is passed on as it
// is, for a comparison tied to no database.
inline TCompareOptions OptionsOf(const TChangeCase& c, std::optional<TBuildTarget> target) {
  TCompareOptions options;
  options.Target = target;
  for (const auto& r : c.renames) options.Renames.Add(r);
  return options;
}

}  // namespace tavix::test
