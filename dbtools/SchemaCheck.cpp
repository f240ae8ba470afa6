/*
 * Looks for names, keys and types in a diagram that a build target would not take, and words each
 * problem as a finding. CheckModel first converts the results of FindInvalidTypes and then, when
 * all rules are asked for, lets TChecker append its own findings to the same list, entities before
 * relations. TChecker gets limits and reserved words from TNameRules, which is bound to one
 * target. CheckReportLines does no checking of tables itself: it merges findings already made into
 * the consistency report, so CheckModel has to run first, with the same options.
 */
#include "dbtools/SchemaCheck.h"

#include <unordered_map>

#include "dbtools/SchemaNames.h"
#include "dbtools/TargetTypes.h"
#include "model/Diagram.h"
#include "platform/TextRules.h"
#include "reports/ModelCheck.h"

namespace tavix {

namespace {

// Id and Description point to string literals, so the pointers handed out by RuleId and
// RuleDescription stay valid for the whole run.
struct TRuleText {
  TCheckRule Rule;
  const char* Id;
  const char* Description;
};

// A new TCheckRule value needs a row here, or Text describes it as the first row. Callers can see
// the Id strings in written output, so changing one changes that output.
const TRuleText kRules[] = {
    {TCheckRule::InvalidType, "invalid-type",
     "A data type that is neither a base type, a type a target knows nor a domain (with a target named, "
     "a type that target does not know)."},
    {TCheckRule::NoPrimaryKey, "no-primary-key", "An entity without a primary key."},
    {TCheckRule::ReservedName, "reserved-name", "A table or column name that the target reserves."},
    {TCheckRule::LongName, "long-name", "A table or column name longer than the target allows."},
    {TCheckRule::ShortenedNameClash, "shortened-name-clash",
     "Two names that become equal when the target shortens them."},
    {TCheckRule::DuplicateColumn, "duplicate-column", "Two columns of one table with the same column name."},
    {TCheckRule::ParentWithoutKey, "parent-without-key",
     "A relation whose parent entity has no primary key."},
};

// Returns a reference into the static table; a rule without a row gets the first row rather than
// an error.
const TRuleText& Text(TCheckRule rule) {
  for (const TRuleText& t : kRules)
    if (t.Rule == rule) return t;
  return kRules[0];
}

// Quotes inside the text are not escaped, so the result suits messages but not SQL.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// MySQL counts a name's length in characters, the others in bytes.
class TNameRules {
 public:
  explicit TNameRules(TBuildTarget target)
      : dialect_(target), target_(TargetInfo(target).Name), max_(dialect_.MaxNameLength()) {}

  // In UTF-8 a byte of the form 10xxxxxx continues a character, so counting the other bytes counts
  // characters: "é" is two bytes, C3 A9, and counts as 1 on MySQL and 2 elsewhere.
  std::size_t Length(const std::string& name) const {
    if (dialect_.Target() != TBuildTarget::MySQL) return name.size();
    std::size_t n = 0;
    for (char c : name)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
  }
  // A limit of 0 means the target sets none, so no name is too long.
  bool TooLong(const std::string& name) const { return max_ != 0 && Length(name) > max_; }
  // The name as the target keeps it: cut to its limit, never inside a character.
  std::string Shortened(const std::string& name) const {
    if (!TooLong(name)) return name;
    if (dialect_.Target() != TBuildTarget::MySQL) return CutText(name, max_);
    // The loop stops on the first byte of the character after the limit, which makes `at` the byte
    // length to keep. With a limit of 2, "aéb" (61 C3 A9 62) stops at byte 3 and gives "aé".
    std::size_t chars = 0, at = 0;
    for (; at < name.size(); ++at)
      if ((static_cast<unsigned char>(name[at]) & 0xC0) != 0x80 && ++chars > max_) break;
    return name.substr(0, at);
  }
  // The part of a table name the limits apply to: on PostgreSQL, the name within its schema.
  std::string TablePart(const std::string& name) const {
    return dialect_.SchemaOf(name).empty() ? name : SplitSchemaTableName(name).Table;
  }
  bool Reserved(const std::string& name) const { return dialect_.IsReservedWord(name); }
  const std::string& Target() const { return target_; }
  std::size_t Max() const { return max_; }

 private:
  // Must stay declared before max_, which is initialised from it.
  TDialect dialect_;
  std::string target_;
  std::size_t max_;
};

// An entity without a table name of its own is checked under its entity name with blanks replaced.
std::string TableNameOf(const TEntity& e) {
  return !e.TableName().empty() ? e.TableName() : BlanksToUnderscores(e.EntityName());
}

std::string ColumnNameOf(const TAttribute& a) { return !a.ColumnName().empty() ? a.ColumnName() : a.Name(); }

// Keeps a reference to the diagram and pointers to its entities while it runs, so the diagram must
// stay alive and unchanged until Run returns.
class TChecker {
 public:
  TChecker(const TDiagram& diagram, TBuildTarget target) : diagram_(diagram), rules_(target) {}

  // Appends to `out` without clearing it, which keeps the type findings of CheckModel in front.
  void Run(std::vector<TCheckFinding>& out) {
    out_ = &out;
    // Shared by all calls of CheckTable in this run, because a clash is between the tables of
    // different entities.
    std::unordered_map<std::string, const TEntity*> shortTables;  // upper-cased shortened name
    for (const auto& entry : diagram_.Entities) {
      const TEntity& e = *entry.Object;
      if (e.PrimaryKey().Empty())
        Add(TCheckRule::NoPrimaryKey, "Entity: " + Quoted(e.EntityName()) + " has no primary key.", e);
      CheckTable(e, shortTables);
      CheckColumns(e);
    }
    for (const auto& entry : diagram_.Relations) {
      const TRelation& r = *entry.Object;
      // A relation with no parent set is passed over, which also guards the dereference after it.
      if (r.Parent == nullptr || !r.Parent->PrimaryKey().Empty()) continue;
      // The values follow the field order of TCheckFinding. Entity names the parent, where the key
      // is missing, and not the child.
      TCheckFinding f{TCheckRule::ParentWithoutKey,
                      "Relation: " + Quoted(r.RelationName()) + " has the parent " +
                          Quoted(r.Parent->EntityName()) + ", which has no primary key.",
                      "",
                      r.Parent->EntityName(),
                      "",
                      r.RelationName()};
      out_->push_back(std::move(f));
    }
  }

 private:
  // For findings about an entity; Domain and Relation stay empty. It writes through out_, so it
  // may be called only after Run has set that pointer.
  void Add(TCheckRule rule, std::string message, const TEntity& e, const std::string& attribute = {}) {
    out_->push_back({rule, std::move(message), "", e.EntityName(), attribute, ""});
  }

  // The limits and words that a name of `what` ("table" or "column") breaks.
  void CheckName(const TEntity& e, const std::string& what, const std::string& name,
                 const std::string& attribute) {
    // The two tests below are independent: a name that is both reserved and too long yields two
    // findings.
    const std::string prefix = "Entity: " + Quoted(e.EntityName()) + " " + what + " " + Quoted(name);
    if (rules_.Reserved(name))
      Add(TCheckRule::ReservedName, prefix + " is a reserved word for " + rules_.Target() + ".", e,
          attribute);
    if (rules_.TooLong(name))
      Add(TCheckRule::LongName,
          prefix + " is longer than " + std::to_string(rules_.Max()) + " characters for " + rules_.Target() +
              ".",
          e, attribute);
  }

  // Limits apply to the part of the name that TablePart returns, while clashes are looked for with
  // the schema in front.
  void CheckTable(const TEntity& e, std::unordered_map<std::string, const TEntity*>& shortTables) {
    const std::string name = TableNameOf(e);
    const std::string part = rules_.TablePart(name);
    CheckName(e, "table", part, "");
    const std::string shortened = rules_.Shortened(part);
    // The key puts the schema prefix back before the shortened part, so equal tables in two
    // schemas do not clash. For "sales.Orders" with the part "Orders", the first 12 - 6 = 6
    // characters give "sales."; this relies on the part being the tail of the name. The first
    // entity with a key stays in the map, and later ones are reported against it.
    const auto [at, fresh] =
        shortTables.try_emplace(UpperAscii(name.substr(0, name.size() - part.size()) + shortened), &e);
    if (fresh) return;
    const std::string other = TableNameOf(*at->second);
    if (SameText(other, name)) return;  // the same name: not a matter of shortening
    Add(TCheckRule::ShortenedNameClash,
        "Entity: " + Quoted(e.EntityName()) + " table " + Quoted(part) + " becomes " + Quoted(shortened) +
            " for " + rules_.Target() + ", as does the table of entity " + Quoted(at->second->EntityName()) +
            ".",
        e);
  }

  // Both lists share the two maps, so a key column and a plain attribute with the same column name
  // are found too. The key comes first, which makes the plain attribute the one reported.
  void CheckColumns(const TEntity& e) {
    std::unordered_map<std::string, const TAttribute*> exact, shortened;  // upper-cased names
    for (const TAttributeList* list : {&e.PrimaryKey(), &e.Attributes()}) {
      for (const auto& entry : *list) {
        const TAttribute& a = *entry.Object;
        const std::string name = ColumnNameOf(a);
        CheckName(e, "column", name, a.Name());
        const auto [same, fresh] = exact.try_emplace(UpperAscii(name), &a);
        if (!fresh) {
          Add(TCheckRule::DuplicateColumn,
              "Entity: " + Quoted(e.EntityName()) + " attributes " + Quoted(same->second->Name()) + " and " +
                  Quoted(a.Name()) + " have the same column name " + Quoted(name) + ".",
              e, a.Name());
          // An equal full name would also be equal when shortened; skipping the rest avoids a
          // second finding for the same pair.
          continue;
        }
        const std::string cut = rules_.Shortened(name);
        const auto [clash, first] = shortened.try_emplace(UpperAscii(cut), &a);
        if (first) continue;
        // Reached only when the full names differ but the shortened ones agree, letter case aside.
        // With a limit of 5, "ABCDE" and "ABCDEF" meet here.
        Add(TCheckRule::ShortenedNameClash,
            "Entity: " + Quoted(e.EntityName()) + " column " + Quoted(name) + " becomes " + Quoted(cut) +
                " for " + rules_.Target() + ", as does column " + Quoted(ColumnNameOf(*clash->second)) + ".",
            e, a.Name());
      }
    }
  }

  const TDiagram& diagram_;
  TNameRules rules_;
  std::vector<TCheckFinding>* out_ = nullptr;
};

}  // namespace

const char* RuleId(TCheckRule rule) { return Text(rule).Id; }
const char* RuleDescription(TCheckRule rule) { return Text(rule).Description; }

// Without a named target a type passes if at least one target knows it, and the target name is
// left empty.
TTypeKnowledge TypeKnowledge(const TCheckOptions& options) {
  if (!options.TypesOfTarget) return {[](std::string_view type) { return AnyTargetKnowsType(type); }, {}};
  // Copied so that the lambda holds the value and does not depend on `options`, which may be gone
  // when the function is called.
  const TBuildTarget target = options.Target;
  return {[target](std::string_view type) { return TargetKnowsType(target, type); }, TargetInfo(target).Name};
}

std::vector<TCheckFinding> CheckModel(const TDiagram& diagram, const TCheckOptions& options) {
  std::vector<TCheckFinding> out;
  const TTypeKnowledge knowledge = TypeKnowledge(options);
  // The findings are a temporary that lives as long as the loop, so their strings can be moved
  // out.
  for (TTypeFinding& t : FindInvalidTypes(diagram, &knowledge)) {
    TCheckFinding f{TCheckRule::InvalidType, std::move(t.Line), "", "", "", ""};
    // Name holds the domain's name for a domain finding and the attribute's name otherwise, so it
    // goes to a different field in each case.
    if (t.Kind == TTypeFinding::tfDomain)
      f.Domain = std::move(t.Name);
    else {
      f.Entity = std::move(t.Entity);
      f.Attribute = std::move(t.Name);
    }
    out.push_back(std::move(f));
  }
  if (options.All) TChecker(diagram, options.Target).Run(out);
  return out;
}

std::vector<std::string> CheckReportLines(const TDiagram& diagram, const TCheckOptions& options,
                                          const std::vector<TCheckFinding>& findings) {
  const TTypeKnowledge knowledge = TypeKnowledge(options);
  std::vector<std::string> lines = CheckInformationModel(diagram, &knowledge);
  if (!options.All) return lines;
  // Before the empty line and "End of Report".
  std::vector<std::string> section = {"",
                                      std::string("Checking Tables for ") + TargetInfo(options.Target).Name};
  // Invalid types are left out because the consistency report above already lists them.
  for (const TCheckFinding& f : findings)
    if (f.Rule != TCheckRule::InvalidType) section.push_back(f.Message);
  // Counts on the report ending in at least two lines, the empty one and the closing one; a
  // shorter report would make the position invalid. The section's own leading empty line separates
  // it from what precedes it, and its heading appears even when there are no findings.
  lines.insert(lines.end() - 2, section.begin(), section.end());
  return lines;
}

}  // namespace tavix
