/*
 * Checks the consistency report line by line and the rule that decides whether a data type is
 * acceptable. Tests add domains and entities to the fixture's diagram, run CheckInformationModel
 * on it and compare either the whole report or just the finding lines that Findings filters out. A
 * type is first cut to its base name; domains must then name a base type, while attributes may
 * also name a domain.
 */
#include "model/ModelFixture.h"
#include "reports/ModelCheck.h"

namespace tavix {
namespace {

class ModelCheck : public test::ModelFixture {
 protected:
  TDomain* Domain(const std::string& name, const std::string& type) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    d->SetDataType(type);
    return diagram.AddDomain(std::move(d));
  }
  // The finding lines only: between "Checking Domains" and the end.
  std::vector<std::string> Findings() {
    std::vector<std::string> out;
    // With a start position of 0, rfind can match only at the beginning of the line, so headings
    // such as "Checking Domains" are left out.
    for (const std::string& line : CheckInformationModel(diagram))
      if (line.rfind("Domain: ", 0) == 0 || line.rfind("Entity: ", 0) == 0) out.push_back(line);
    return out;
  }
};

// These eight lines are the frame of every report below: each finding adds one line to its section
// and shifts what follows.
TEST_F(ModelCheck, EmptyDiagramGivesEightLines) {
  const std::vector<std::string> expected = {"Information Model Consistency Check Report",
                                             "==========================================",
                                             "",
                                             "Checking Domains",
                                             "",
                                             "Checking Entities",
                                             "",
                                             "End of Report"};
  EXPECT_EQ(CheckInformationModel(diagram), expected);
}

TEST(BaseTypes, ListAndBaseNames) {
  ASSERT_EQ(BaseDataTypes().size(), 23u);
  EXPECT_EQ(BaseDataTypes().front(), "BINARY");
  EXPECT_EQ(BaseDataTypes()[16], "NUMBER");
  EXPECT_EQ(BaseDataTypes().back(), "VARCHAR");
  EXPECT_EQ(BaseTypeName("Char(10)"), "Char");
  // The name is cut at the first bracket and not trimmed. The blank left in "Char " matches no
  // base type, which is why "Char (10)" is reported while "Char(10)" passes.
  EXPECT_EQ(BaseTypeName("Char (10)"), "Char ");
  EXPECT_EQ(BaseTypeName("(10)"), "");
  EXPECT_EQ(BaseTypeName("Decimal(10,2)(x)"), "Decimal");
  EXPECT_EQ(BaseTypeName("VARCHAR"), "VARCHAR");
}

struct TypeCase {
  const char* type;
  bool reported;
  friend void PrintTo(const TypeCase& c, std::ostream* os) { *os << '\'' << c.type << '\''; }
};

// ModelCheck already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class DomainTypes : public ModelCheck, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DomainTypes, BaseTypeOrReported) {
  Domain("D", GetParam().type);
  const auto findings = Findings();
  if (GetParam().reported) {
    EXPECT_EQ(findings, std::vector<std::string>{"Domain: \"D\" has an invalid base data type."});
  } else {
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(findings.empty()) << findings.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomainTypes,
                         ::testing::Values(TypeCase{"char(10)", false}, TypeCase{"Char(10)", false},
                                           TypeCase{"VARCHAR", false}, TypeCase{"longVarChar", false},
                                           TypeCase{"Char (10)", true}, TypeCase{"(10)", true},
                                           TypeCase{"", true}, TypeCase{"CHARS", true},
                                           // Only ASCII letters fold: a dotless i is not an I.
                                           TypeCase{"\xC4\xB1nt", true}));

// Attribute types are matched to domain names without regard to case and after the cut:
// "Amount(5)" becomes "Amount" and finds AMOUNT. "price" is accepted because a domain of that name
// exists, even though that domain is itself reported. A domain gets no such lookup, so Price typed
// by "amount" is a finding.
TEST_F(ModelCheck, AttributeTypedByDomainAcceptedDomainTypedByDomainReported) {
  Domain("AMOUNT", "Decimal(10,2)");
  Domain("Price", "amount");
  TEntity* e = Entity("Order");
  Key(e, "Id")->SetColumnType("Amount(5)");
  NonKey(e, "Total")->SetColumnType("aMoUnT");
  NonKey(e, "Net")->SetColumnType("price");
  EXPECT_EQ(Findings(), std::vector<std::string>{"Domain: \"Price\" has an invalid base data type."});
}

// Note is added to Zulu before the key Code, yet the key line comes first. Entities keep the order
// they were added, Zulu before Alpha, and those with nothing wrong, like Empty, give no line.
TEST_F(ModelCheck, KeyLinesFirstAndEntitiesInListOrder) {
  TEntity* zulu = Entity("Zulu");
  NonKey(zulu, "Note")->SetColumnType("Memo");
  Key(zulu, "Code")->SetColumnType("Char (3)");
  TEntity* alpha = Entity("Alpha");
  NonKey(alpha, "Fine")->SetColumnType("Integer");
  NonKey(alpha, "Bad")->SetColumnType("");
  Entity("Empty");
  const std::vector<std::string> expected = {
      "Entity: \"Zulu\" primarykey \"Code\" has an invalid data type.",
      "Entity: \"Zulu\" attribute \"Note\" has an invalid data type.",
      "Entity: \"Alpha\" attribute \"Bad\" has an invalid data type.",
  };
  EXPECT_EQ(Findings(), expected);
  const auto lines = CheckInformationModel(diagram);
  // Eight frame lines and three findings make 11. No domain is reported, so the entity heading
  // stays at index 5.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], "Checking Entities");
  EXPECT_EQ(lines[10], "End of Report");
}

TEST_F(ModelCheck, DomainLinesComeInTheirSectionInListOrder) {
  Domain("B", "Nothing");
  Domain("A", "Int");
  Domain("C", "");
  const auto lines = CheckInformationModel(diagram);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "Checking Domains");
  // Findings follow their heading directly. The two here move the blank line from index 4 to 6 and
  // the entity heading from 5 to 7.
  EXPECT_EQ(lines[4], "Domain: \"B\" has an invalid base data type.");
  EXPECT_EQ(lines[5], "Domain: \"C\" has an invalid base data type.");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Checking Entities");
}

}  // namespace
}  // namespace tavix
