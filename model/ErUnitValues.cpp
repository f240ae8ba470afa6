// Descriptions, domains and attributes: the values of the model and their text rules.
#include "model/ErUnit.h"

#include <memory>

#include "platform/TextRules.h"

namespace tavix {

TDescription CutDescription(const TDescription& lines) {
  TDescription out;
  out.reserve(lines.size());
  // Every line yields one line, empty ones included, so line positions stay the same.
  for (const auto& line : lines) out.push_back(CutText(line));
  return out;
}

// ---- TDomain --------------------------------------------------------------------------

void TDomain::SetName(const std::string& name) { name_ = CutText(name); }
void TDomain::SetDataType(const std::string& text) { data_type_ = CutText(text); }
void TDomain::SetValidationRule(const std::string& text) { validation_rule_ = CutText(text); }

// ---- TAttribute -----------------------------------------------------------------------

void TAttribute::SetName(const std::string& name) { name_ = CutText(name); }

void TAttribute::SetColumnName(const std::string& text) {
  // The test sees the whole text, before it is cut. A refused text leaves the old value, which for
  // a new attribute is empty.
  if (IsValidIdentifier(text)) column_name_ = CutText(text);
}

void TAttribute::DeriveColumnName(const std::string& name) { SetColumnName(BlanksToUnderscores(name)); }

void TAttribute::SetColumnType(const std::string& text) { column_type_ = CutText(text); }

std::unique_ptr<TAttribute> TAttribute::MakeForeignKeyCopy(const TAttribute& source) {
  auto copy = std::make_unique<TAttribute>();
  // Name and type are assigned directly because the source's setters have already cut them.
  copy->name_ = source.name_;
  copy->column_type_ = source.column_type_;
  copy->SetColumnName(source.column_name_);
  // The mark makes the entity's delete methods and ChangeColumnType refuse the copy, leaving its
  // relation in charge of it.
  copy->IsForeignKey = true;
  return copy;
}

}  // namespace tavix
