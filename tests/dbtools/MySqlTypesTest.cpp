/*
 * Checks the text conversions between MySQL column types, label lists and literals. Each test
 * feeds fixed strings to one free function and compares the result, so no server is needed.
 */
#include <gtest/gtest.h>

#include "dbtools/MySqlTypes.h"

namespace tavix::test {
namespace {

TEST(MySqlTypes, ColumnTypesBecomeModelNamesTheMySqlTargetBuildsBack) {
  // Left is the type as the server words it, right the model's name. Integer display widths go,
  // and tinyint(1) alone means Boolean: with unsigned it stays a TinyInt. Text that is cut short,
  // such as "varchar(40", comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"int(11)", "Integer"},
      {"int", "Integer"},
      {"tinyint(1)", "Boolean"},
      {"tinyint(4)", "TinyInt"},
      {"smallint(6)", "SmallInt"},
      {"mediumint(9)", "MediumInt"},
      {"bigint(20)", "BigInt"},
      {"int(10) unsigned", "Int Unsigned"},
      {"bigint(20) unsigned zerofill", "BigInt Unsigned"},
      {"tinyint(1) unsigned", "TinyInt Unsigned"},
      {"decimal(10,2)", "Decimal(10,2)"},
      {"decimal(10,2) unsigned", "decimal(10,2) unsigned"},
      {"float", "Real"},
      {"double", "Double"},
      {"float(7,4)", "Real(7,4)"},
      {"date", "Date"},
      {"time(3)", "Time(3)"},
      {"datetime", "DateTime"},
      {"datetime(6)", "DateTime(6)"},
      {"timestamp", "Timestamp"},
      {"year(4)", "Year(4)"},
      {"char(2)", "Char(2)"},
      {"varchar(40)", "VarChar(40)"},
      {"binary(16)", "Binary(16)"},
      {"varbinary(200)", "VarBinary(200)"},
      {"text", "Text"},
      {"longtext", "LongText"},
      {"blob", "Blob"},
      {"mediumblob", "MediumBlob"},
      {"json", "Json"},
      {"bit(1)", "Bit(1)"},
      {"uuid", "Uuid"},
      {"point", "point"},
      {"enum('a','bcd')", "Enum('a','bcd')"},
      {"enum('It''s','a\\\\b','Up')", "Enum('It''s','a\\b','Up')"},
      {"set('x','yz')", "Set('x','yz')"},
      {"enum('a'", "enum('a'"},
      {"varchar(40", "varchar(40"},
  };
  for (const auto& [server, model] : cases) EXPECT_EQ(MySqlModelType(server), model) << server;
}

TEST(MySqlTypes, LabelListsAreReadOnlyWhenWhole) {
  std::string kind;
  std::vector<std::string> labels;
  // Blanks around the brackets and labels are skipped, the kind comes back in capitals, and a
  // doubled quote is one quote in the label.
  ASSERT_TRUE(ParseLabelList(" Enum( 'a' , 'it''s','b\\c' ) ", kind, labels));
  EXPECT_EQ(kind, "ENUM");
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "it's", "b\\c"}));
  ASSERT_TRUE(ParseLabelList("set('x')", kind, labels));
  EXPECT_EQ(kind, "SET");
  // A list must have at least one label, quote each one, close properly and be followed by
  // nothing.
  for (const char* refused : {"Enum()", "Enum('a',)", "Enum('a'", "Enum('a') x", "Enum(a)", "Char(1)",
                              "Enum('a'); DROP TABLE t; --", "Enum('a','b''"})
    EXPECT_FALSE(ParseLabelList(refused, kind, labels)) << refused;
}

TEST(MySqlTypes, LiteralsMeanTheSameUnderEverySqlMode) {
  EXPECT_EQ(MySqlLiteral("plain"), "'plain'");
  EXPECT_EQ(MySqlLiteral("it's"), "'it''s'");
  // A backslash is an escape or a plain character depending on the server's SQL mode, so such text
  // is written as hex bytes: a, backslash, b gives 61 5C 62.
  EXPECT_EQ(MySqlLiteral("a\\b"), "X'615C62'");
  EXPECT_EQ(MySqlLiteral("new\nline"), "X'6E65770A6C696E65'");
  EXPECT_EQ(MySqlLiteral(""), "''");
}

}  // namespace
}  // namespace tavix::test
