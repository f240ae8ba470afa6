/*
 * Renders the findings of one consistency check as a JSON report or a SARIF log, each returned as
 * text with no file access. The helpers settle what the SARIF form shares between its parts: the
 * rule list, the severity and the place of a finding. The rule list is written once as descriptors
 * and then searched for each result, so results point at descriptors by position. PathUri turns
 * the diagram's path into the URI that stands for it there.
 */
#include "dbtools/CheckOutput.h"

#include <cstdio>

#include "dbtools/JsonWriter.h"

namespace tavix {

namespace {

// The rules a run checks, in the order of their SARIF descriptors.
std::vector<TCheckRule> RulesRun(const TCheckOptions& options) {
  // InvalidType comes first in both lists, so its index is 0 with or without All.
  if (!options.All) return {TCheckRule::InvalidType};
  return {TCheckRule::InvalidType,     TCheckRule::NoPrimaryKey,       TCheckRule::ReservedName,
          TCheckRule::LongName,        TCheckRule::ShortenedNameClash, TCheckRule::DuplicateColumn,
          TCheckRule::ParentWithoutKey};
}

// What cannot be built is an error; what builds but may bite later, a warning.
const char* Level(TCheckRule rule) {
  return rule == TCheckRule::NoPrimaryKey || rule == TCheckRule::ReservedName ? "warning" : "error";
}

void Place(TJsonWriter& json, const TCheckFinding& f) {
  json.StringIfAny("domain", f.Domain)
      .StringIfAny("entity", f.Entity)
      .StringIfAny("attribute", f.Attribute)
      .StringIfAny("relation", f.Relation);
}

void LogicalLocation(TJsonWriter& json, const TCheckFinding& f) {
  json.BeginArray("logicalLocations").BeginObject();
  // The first name found in this order wins: a finding with both a relation and an entity is
  // placed at the relation. The entity is the last resort and is written even when empty.
  if (!f.Domain.empty())
    json.String("name", f.Domain).String("kind", "type");
  else if (!f.Relation.empty())
    json.String("name", f.Relation).String("kind", "object");
  else if (!f.Attribute.empty())
    json.String("name", f.Attribute)
        .String("fullyQualifiedName", f.Entity + "." + f.Attribute)
        .String("kind", "member");
  else
    json.String("name", f.Entity).String("kind", "type");
  json.EndObject().EndArray();
}

}  // namespace

std::string PathUri(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      // Room for the percent sign, two hex digits and the closing zero. The byte is unsigned, as a
      // negative char would widen into more digits.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", u);
      out += escaped;
    }
  }
  return out;
}

std::string CheckJson(const std::string& file, const TCheckOptions& options,
                      const std::vector<TCheckFinding>& findings) {
  TJsonWriter json;
  json.BeginObject().String("file", file).Bool("all", options.All);
  // The target is named only when the further rules ran; otherwise the key stays, with null, so
  // readers find the same keys each time.
  if (options.All)
    json.String("target", TargetInfo(options.Target).Name);
  else
    json.Null("target");
  json.BeginArray("findings");
  for (const TCheckFinding& f : findings) {
    json.BeginObject().String("rule", RuleId(f.Rule)).String("message", f.Message);
    Place(json, f);
    json.EndObject();
  }
  json.EndArray().EndObject();
  return json.Text();
}

std::string CheckSarif(const std::string& file, const std::string& toolVersion, const TCheckOptions& options,
                       const std::vector<TCheckFinding>& findings) {
  const std::vector<TCheckRule> rules = RulesRun(options);
  const std::string uri = PathUri(file);
  TJsonWriter json;
  json.BeginObject()
      .String("$schema", "https://json.schemastore.org/sarif-2.1.0.json")
      .String("version", "2.1.0")
      .BeginArray("runs")
      .BeginObject();
  json.BeginObject("tool").BeginObject("driver").String("name", "tavix-cli").String("version", toolVersion);
  json.BeginArray("rules");
  for (TCheckRule r : rules)
    json.BeginObject()
        .String("id", RuleId(r))
        .BeginObject("shortDescription")
        .String("text", RuleDescription(r))
        .EndObject()
        .BeginObject("defaultConfiguration")
        .String("level", Level(r))
        .EndObject()
        .EndObject();
  json.EndArray().EndObject().EndObject();
  json.BeginArray("artifacts").BeginObject().BeginObject("location").String("uri", uri).EndObject();
  json.String("mimeType", "text/plain").EndObject().EndArray();
  json.BeginArray("results");
  for (const TCheckFinding& f : findings) {
    // The findings must come from a run with the same options: a rule outside the list would get
    // an index past its end. With All, DuplicateColumn gets 5.
    std::size_t index = 0;
    while (index < rules.size() && rules[index] != f.Rule) ++index;
    json.BeginObject().String("ruleId", RuleId(f.Rule)).Number("ruleIndex", static_cast<long long>(index));
    json.String("level", Level(f.Rule)).BeginObject("message").String("text", f.Message).EndObject();
    json.BeginArray("locations")
        .BeginObject()
        .BeginObject("physicalLocation")
        .BeginObject("artifactLocation");
    // Index 0 is the single artifact declared above.
    json.String("uri", uri).Number("index", 0).EndObject().EndObject();
    LogicalLocation(json, f);
    json.EndObject().EndArray().EndObject();
  }
  json.EndArray();
  json.EndObject().EndArray().EndObject();
  return json.Text();
}

}  // namespace tavix
