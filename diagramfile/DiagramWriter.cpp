/*
 * Builds the text of a diagram file in memory and makes the time stamp that goes into it.
 * WriteDiagram passes one TTextFileWriter through WriteBody, which fixes the order of the
 * sections, and one TFullSize made there turns positions into those at 100% zoom. Relations and
 * entities are each gone through twice: first their records, then the foreign keys of the
 * relations and the attribute order of the entities. CurrentFileTime gives a day number, and
 * FormatFileTime turns such a number into the text of the stamp.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "diagramfile/ErFile.h"
#include "diagramfile/ErRecords.h"
#include "platform/Rounding.h"
#include "platform/TextRules.h"
#include "model/Diagram.h"

namespace tavix {

namespace {

// 25569 is 1 January 1970 counted from 30 December 1899.
constexpr double kUnixEpochDay = 25569.0;

// A label's caption as lines: split at CR LF, CR or LF; the text ends at a character 0 or
// 26; a break at the very end adds no empty line; each line keeps at most 255 bytes.
std::vector<std::string> CaptionLines(const std::string& caption) {
  std::vector<std::string> lines = SplitLines(caption, {.FinalBreakEndsText = true, .StopAtEndMark = true});
  // Cut after the split, so an overlong line loses its own tail and the line count stays the same.
  for (std::string& line : lines) line = CutText(line);
  return lines;
}

// The record of an entity leaves out attributes marked IsForeignKey; here each key of a relation
// gets a full record, after the text it is listed under.
void WriteForeignKeys(TTextFileWriter& file, const TRelation& relation) {
  file.Line(NameField(relation.RelationName()));
  for (const auto& entry : relation.ForeignKeys()) {
    file.Line(NameField(entry.Text));
    WriteRecord(file, *entry.Object);
  }
}

// Names key attributes first, then the others, foreign ones included, with no count or mark
// between the two lists.
void WriteOrder(TTextFileWriter& file, const TEntity& entity) {
  file.Line(NameField(entity.EntityName()));
  for (const auto& entry : entity.PrimaryKey()) file.Line(NameField(entry.Object->Name()));
  for (const auto& entry : entity.Attributes()) file.Line(NameField(entry.Object->Name()));
}

// The name is not written to the file; it only tells the user which label a refused number belongs
// to.
void WriteLabel(TTextFileWriter& file, const std::string& name, const TTextLabel& label,
                const TFullSize& size) {
  file.Integers({size.Edge(label.Left()), size.Edge(label.Top())}, "the position of label \"" + name + "\"");
  const auto lines = CaptionLines(label.Caption());
  file.Integers({FileCount(lines.size())}, "the caption line count of label \"" + name + "\"");
  for (const auto& line : lines) file.Line(LineField(line));
}

// Key attributes whose columns take nulls, by entity and key position, after everything an
// older reader reads (which ignores the rest of a file): written only when there are any,
// so a diagram without them writes the file it always did.
void WriteNullableKeys(TTextFileWriter& file, const TDiagram& diagram) {
  std::vector<std::pair<int, int>> keys;
  int e = 0;
  for (const auto& entry : diagram.Entities) {
    int k = 0;
    for (const auto& key : entry.Object->PrimaryKey()) {
      // Both places count from 0 and k counts foreign keys too, so the second key attribute of the
      // third entity is written as 2 and 1.
      if (key.Object->NullableKey) keys.emplace_back(e, k);
      ++k;
    }
    ++e;
  }
  if (keys.empty()) return;
  file.Line(kNullableKeysSection);
  file.Integers({FileCount(keys.size())}, "the nullable key count");
  for (const auto& [entity, key] : keys) file.Integers({entity, key}, "a nullable key's place");
}

void WriteBody(TTextFileWriter& file, const TDiagram& diagram, double saveTime) {
  const TFullSize size(diagram);
  file.Line("V1.01-KT");
  file.Line(LineField(diagram.DiagramName));
  file.Line(LineField(diagram.DiagramComment));
  file.Line(FormatFileTime(saveTime));
  file.Integers({size.Extent().X, size.Extent().Y}, "the diagram's width or height");
  file.Line(LineField(diagram.Font().Name));
  file.Integers({diagram.Font().Size}, "the font size");
  const auto count = [](const auto& list) { return FileCount(list.Count()); };
  file.Integers({count(diagram.Domains)}, "the domain count");
  for (const auto& entry : diagram.Domains) WriteRecord(file, *entry.Object);
  file.Integers({count(diagram.Entities)}, "the entity count");
  for (const auto& entry : diagram.Entities) WriteRecord(file, *entry.Object, size);
  // Relations follow the entities because the reader of a relation looks up its parent and child
  // by name.
  file.Integers({count(diagram.Relations)}, "the relation count");
  for (const auto& entry : diagram.Relations) WriteRecord(file, *entry.Object, size);
  file.Integers({count(diagram.Relations)}, "the relation count");
  for (const auto& entry : diagram.Relations) WriteForeignKeys(file, *entry.Object);
  file.Integers({count(diagram.Entities)}, "the entity count");
  for (const auto& entry : diagram.Entities) WriteOrder(file, *entry.Object);
  file.Integers({count(diagram.Labels)}, "the label count");
  for (const auto& entry : diagram.Labels) WriteLabel(file, entry.Text, *entry.Object, size);
  WriteNullableKeys(file, diagram);
}

}  // namespace

double CurrentFileTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Measured against the whole seconds just taken, so the sum gives the exact time whichever way
  // to_time_t rounds.
  const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
  const double localSeconds = static_cast<double>(seconds) + static_cast<double>(local.tm_gmtoff) + fraction;
  // For noon on 2 January 1970 local time, 129600 / 86400 is 1.5 and the result 25570.5.
  return kUnixEpochDay + localSeconds / 86400.0;
}

std::string FormatFileTime(double days) {
  // Infinity and NaN print without digits or an exponent to take apart, so they become day 0.
  if (!std::isfinite(days)) days = 0.0;
  // 17 significant digits, then rounded by hand to 15 with a 5 in the sixteenth going up.
  char buffer[64];
  // For 45000.5 the buffer holds 4.5000500000000000E+04: the digits without the point, exponent 4,
  // and in the end " 4.50005000000000E+0004".
  std::snprintf(buffer, sizeof buffer, "%.16E", std::fabs(days));
  std::string digits;
  int exponent = 0;
  {
    const std::string text(buffer);
    const auto e = text.find('E');
    for (std::size_t i = 0; i < e; ++i)
      if (text[i] != '.') digits.push_back(text[i]);
    exponent = std::stoi(text.substr(e + 1));
  }
  const bool up = digits[15] >= '5';
  digits.resize(15);
  if (up) {
    int i = 14;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      // All fifteen digits were nines and are now zeros: a leading 1 goes in, the last zero drops
      // off and the exponent grows by one.
      digits.insert(digits.begin(), '1');
      digits.resize(15);
      ++exponent;
    }
  }
  if (days == 0.0) exponent = 0;
  char out[32];
  std::snprintf(out, sizeof out, "%c%c.%sE%c%04d", days < 0 ? '-' : ' ', digits[0], digits.substr(1).c_str(),
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

std::string WriteDiagram(const TDiagram& diagram, double saveTime) {
  TTextFileWriter file;
  WriteBody(file, diagram, saveTime);
  return file.Take();
}

}  // namespace tavix
