/*
 * Writes small Paradox and dBase tables with pxlib and shapelib, then reads them back through the
 * folder driver. The maker functions put files into a temporary folder, and the tests compare the
 * fields, kinds, sizes and key flags the driver reports with what was written. Further tests cover
 * which folder entries count as tables, and how names that lead outside the folder and damaged
 * files are refused.
 */
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

#include <fstream>

#include "dbtools/DbFixture.h"
#include "dbtools/DbSession.h"
#include "dbtools/drivers/FileTablesDatabase.h"
#include "dbtools/drivers/StandardOpener.h"

namespace tavix::test {
namespace {

// Type and Length are what goes into the file; Kind and Size are what the driver should report.
// They differ often: a memo is written with length 11 but read with size 0.
struct ParadoxColumn {
  const char* Name;
  int Type;
  int Length;
  TFieldKind Kind;
  int Size;
};

// Every Paradox field type, with the kind and size the driver gives for it.
const ParadoxColumn kParadox[] = {
    {"CUSTNO", pxfLong, 4, ftInteger, 0},     {"NAME", pxfAlpha, 30, ftString, 30},
    {"INITIAL", pxfAlpha, 1, ftString, 1},    {"BORN", pxfDate, 4, ftDate, 0},
    {"CHILDREN", pxfShort, 2, ftSmallint, 0}, {"CREDIT", pxfCurrency, 8, ftCurrency, 0},
    {"RATE", pxfNumber, 8, ftFloat, 0},       {"ACTIVE", pxfLogical, 1, ftBoolean, 0},
    {"NOTES", pxfMemoBLOb, 11, ftMemo, 0},    {"STYLED", pxfFmtMemoBLOb, 11, ftMemo, 0},
    {"DATA", pxfBLOb, 11, ftBlob, 0},         {"OBJECT", pxfOLE, 11, ftBlob, 0},
    {"PHOTO", pxfGraphic, 11, ftGraphic, 0},  {"OPENS", pxfTime, 4, ftTime, 0},
    {"SEEN", pxfTimestamp, 8, ftDateTime, 0}, {"SERIAL", pxfAutoInc, 4, ftInteger, 0},
    {"AMOUNT", pxfBCD, 17, ftBCD, 0},         {"RAW", pxfBytes, 6, ftBytes, 6},
};

// The first `keys` columns form the primary key, and 0 makes a table without one. The ASSERTs
// return from this function only, so after a failure the calling test goes on.
void MakeParadox(const std::string& path, const std::vector<ParadoxColumn>& columns, int keys) {
  std::vector<std::string> names;
  for (const auto& c : columns) names.emplace_back(c.Name);
  pxdoc_t* doc = PX_new();
  ASSERT_NE(doc, nullptr);
  // pxlib frees the field array and its names with the document.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "test"));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Copied with the document's own allocator, because the document will free these names along
    // with the array.
    fields[i].px_fname = PX_strdup(doc, columns[i].Name);
    fields[i].px_ftype = static_cast<char>(columns[i].Type);
    fields[i].px_flen = columns[i].Length;
    // Two decimals for BCD; the other types carry none.
    fields[i].px_fdc = columns[i].Type == pxfBCD ? 2 : 0;
  }
  ASSERT_EQ(PX_create_file(doc, fields, static_cast<int>(columns.size()), path.c_str(),
                           keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB),
            0);
  // pxlib takes numeric settings as float, hence the cast. The count is set while the document is
  // still open, before the close.
  if (keys > 0) PX_set_value(doc, "numprimkeys", static_cast<float>(keys));
  // Closing comes first, as PX_delete releases the document itself.
  PX_close(doc);
  PX_delete(doc);
}

void MakeDbase(const std::string& path, const std::vector<std::tuple<const char*, char, int, int>>& columns) {
  DBFHandle dbf = DBFCreate(path.c_str());
  ASSERT_NE(dbf, nullptr);
  // The call gives the index of the new field, or a negative number when it fails, so the first
  // field is already a success at 0.
  for (const auto& [name, type, width, decimals] : columns)
    ASSERT_GE(DBFAddNativeFieldType(dbf, name, type, width, decimals), 0) << name;
  DBFClose(dbf);
}

class FileTablesTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TStandardOpener opener;
  TDatabaseConfig config;
};

TEST_F(FileTablesTest, ParadoxKindsSizesAndKeyFields) {
  MakeParadox(dir / "CUSTOMER.DB", {std::begin(kParadox), std::end(kParadox)}, 2);
  TFileTablesDatabase db(dir.Path());
  const auto fields = db.Fields("CUSTOMER.DB");
  ASSERT_EQ(fields.size(), std::size(kParadox));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name, kParadox[i].Name);
    EXPECT_EQ(fields[i].Kind, kParadox[i].Kind) << kParadox[i].Name;
    EXPECT_EQ(fields[i].Size, kParadox[i].Size) << kParadox[i].Name;
    // The table was made with two keys, so exactly the fields at 0 and 1, CUSTNO and NAME, are key
    // fields.
    EXPECT_EQ(fields[i].InKey, i < 2) << kParadox[i].Name;
  }
}

TEST_F(FileTablesTest, DbaseKindsAndSizesWithoutKeys) {
  MakeDbase(dir / "orders.dbf", {{"ORDERNO", 'N', 6, 0},
                                 {"ITEMS", 'N', 3, 0},
                                 {"CODE", 'C', 1, 0},
                                 {"SHIPTO", 'C', 30, 0},
                                 {"TOTAL", 'N', 12, 2},
                                 {"BIG", 'N', 15, 0},
                                 {"PAID", 'L', 1, 0},
                                 {"SALEDATE", 'D', 8, 0},
                                 {"NOTES", 'M', 10, 0},
                                 {"WEIGHT", 'F', 10, 3}});
  TFileTablesDatabase db(dir.Path());
  const auto fields = db.Fields("orders.dbf");
  // A numeric column without decimals is sized by its width: 3 digits give a smallint, 6 an
  // integer, and 15 is too wide for an integer and becomes a float. Decimals make a float as well,
  // as in TOTAL. Only character columns keep a size.
  const std::vector<std::pair<TFieldKind, int>> expected = {
      {ftInteger, 0}, {ftSmallint, 0}, {ftString, 1}, {ftString, 30}, {ftFloat, 0},
      {ftFloat, 0},   {ftBoolean, 0},  {ftDate, 0},   {ftMemo, 0},    {ftFloat, 0}};
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Kind, expected[i].first) << fields[i].Name;
    EXPECT_EQ(fields[i].Size, expected[i].second) << fields[i].Name;
    EXPECT_FALSE(fields[i].InKey);
  }
  EXPECT_EQ(fields[3].Name, "SHIPTO");
}

TEST_F(FileTablesTest, TheFolderListsTablesWithExtensionsAndIsNotSql) {
  MakeParadox(dir / "ORDERS.DB", {kParadox[0]}, 1);
  MakeParadox(dir / "CUSTOMER.DB", {kParadox[1]}, 0);
  MakeDbase(dir / "parts.dbf", {{"PARTNO", 'N', 5, 0}});
  std::ofstream(dir / "README.TXT") << "not a table";
  // A folder with a table's extension: it must be left out of the list, just like the text file.
  // ORDERS.DB was made before CUSTOMER.DB, so the expected list also shows sorting.
  std::filesystem::create_directory(dir / "SUB.DB");
  TDbSession session(config, opener);
  EXPECT_EQ(session.ListTableNames(dir.Path(), "*.*", true, false),
            (std::vector<std::string>{"CUSTOMER.DB", "ORDERS.DB", "parts.dbf"}));
  EXPECT_FALSE(session.IsSqlBased(dir.Path()));
  EXPECT_EQ(session.ListDatabaseNames(), std::vector<std::string>{}) << "an open folder is not listed";
  IDatabase& db = session.Database(dir.Path());
  EXPECT_FALSE(db.Fields("CUSTOMER.DB")[0].InKey) << "a table without a key index";
  EXPECT_TRUE(db.Fields("orders.db")[0].InKey) << "names are found without regard to case";
}

TEST_F(FileTablesTest, NamesOutsideTheFolderAndBrokenFilesFailWithAMessage) {
  TTempDir other;
  // A well-formed table in a neighbouring temporary folder, which "../" really reaches. The
  // refusal therefore comes from the name leading outside, not from a missing or damaged file.
  MakeDbase(other / "SECRET.DBF", {{"X", 'C', 5, 0}});
  std::ofstream(dir / "BROKEN.DB") << "this is no Paradox header";
  std::ofstream(dir / "BROKEN.DBF") << "nor a dBase one";
  TFileTablesDatabase db(dir.Path());
  const std::string outside = "../" + std::filesystem::path(other.Path()).filename().string() + "/SECRET.DBF";
  for (const std::string& name :
       {outside, std::string("BROKEN.DB"), std::string("BROKEN.DBF"), std::string("NONE.DB")}) {
    try {
      db.Fields(name);
      ADD_FAILURE() << name;
    } catch (const EDatabaseError& e) {
      // rfind with position 0 can match only at the start, so a result of 0 means the message
      // begins with this text.
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open table \"", 0), 0u) << e.what();
    }
  }
  // A missing folder is refused by the constructor, before any table is asked for.
  EXPECT_THROW(TFileTablesDatabase(dir / "no-such-folder"), EDatabaseError);
}

}  // namespace
}  // namespace tavix::test
