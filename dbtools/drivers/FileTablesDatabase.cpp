/*
 * Serves the Paradox and dBase files of one folder as database tables. TableNames lists the folder
 * and remembers the listing; Fields looks a name up there, picks the reader by the file's
 * extension and reads the field definitions from the file's header. The two readers get their data
 * from pxlib and shapelib and pass each field's native type code to a mapping function that yields
 * the common TFieldDef. Files are opened for one read and closed again, so the listing is the only
 * state kept between calls.
 */
#include "dbtools/drivers/FileTablesDatabase.h"

extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/TextRules.h"

namespace tavix {

namespace fs = std::filesystem;

namespace {

bool IsTableFile(const fs::directory_entry& entry) {
  std::error_code ec;
  // With the error code overload an entry that cannot be examined is left out instead of ending
  // the listing with an exception.
  if (!entry.is_regular_file(ec)) return false;
  const std::string ext = UpperAscii(entry.path().extension().string());
  return ext == ".DB" || ext == ".DBF";
}

// pxlib reports errors through a callback; keep the last one for the message.
void KeepError(pxdoc_t*, int, const char* message, void* data) {
  *static_cast<std::string*>(data) = message ? message : "";
}

// Owns a pxlib document and closes the file only if it was opened. The error string is kept as a
// raw pointer for the callback, so it has to outlive this object; ReadParadoxFields declares it
// first for that reason. Copying is ruled out because two owners would delete the same document.
class TParadoxFile {
 public:
  explicit TParadoxFile(std::string* error) : doc_(PX_new()) {
    if (!doc_) return;
    doc_->errorhandler = KeepError;
    doc_->errorhandler_user_data = error;
    doc_->warnings = 0;
  }
  ~TParadoxFile() {
    if (!doc_) return;
    if (open_) PX_close(doc_);
    PX_delete(doc_);
  }
  TParadoxFile(const TParadoxFile&) = delete;
  TParadoxFile& operator=(const TParadoxFile&) = delete;
  bool Open(const std::string& path) { return open_ = doc_ && PX_open_file(doc_, path.c_str()) == 0; }
  pxdoc_t* get() const { return doc_; }

 private:
  pxdoc_t* doc_;
  bool open_ = false;
};

}  // namespace

TFieldDef ParadoxField(const std::string& name, int type, int length) {
  TFieldDef f;
  f.Name = name;
  switch (type) {
    case pxfAlpha:
      f.Kind = ftString;
      f.Size = ClampFieldSize(length);
      break;
    case pxfDate:
      f.Kind = ftDate;
      break;
    case pxfShort:
      f.Kind = ftSmallint;
      break;
    case pxfLong:
    // An autoincrement field holds a long integer, so it shares that kind; that it counts by
    // itself is not recorded in the result.
    case pxfAutoInc:
      f.Kind = ftInteger;
      break;
    case pxfCurrency:
      f.Kind = ftCurrency;
      break;
    case pxfNumber:
      f.Kind = ftFloat;
      break;
    case pxfLogical:
      f.Kind = ftBoolean;
      break;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
      f.Kind = ftMemo;
      break;
    case pxfBLOb:
    case pxfOLE:
      f.Kind = ftBlob;
      break;
    case pxfGraphic:
      f.Kind = ftGraphic;
      break;
    case pxfTime:
      f.Kind = ftTime;
      break;
    case pxfTimestamp:
      f.Kind = ftDateTime;
      break;
    case pxfBCD:
      f.Kind = ftBCD;
      break;
    case pxfBytes:
      f.Kind = ftBytes;
      f.Size = ClampFieldSize(length);
      break;
    default:
      f.Kind = ftUnknown;
  }
  return f;
}

TFieldDef DbaseField(const std::string& name, char nativeType, int width, int decimals) {
  TFieldDef f;
  f.Name = name;
  switch (FoldAscii(nativeType)) {
    case 'C':
      f.Kind = ftString;
      f.Size = ClampFieldSize(width);
      break;
    case 'N':
    case 'F':
      // A number without decimals gets the smallest kind that surely holds its width. Width 4
      // reaches 9999 and fits a smallint, width 9 reaches 999,999,999 and fits a 32-bit integer,
      // and width 10 could exceed one, so it becomes a float, as does a number with decimals.
      f.Kind = decimals == 0 && width < 10 ? (width < 5 ? ftSmallint : ftInteger) : ftFloat;
      break;
    case 'I':
      f.Kind = ftInteger;
      break;
    case 'Y':
      f.Kind = ftCurrency;
      break;
    case 'L':
      f.Kind = ftBoolean;
      break;
    case 'D':
      f.Kind = ftDate;
      break;
    case 'T':
      f.Kind = ftDateTime;
      break;
    case 'M':
      f.Kind = ftMemo;
      break;
    case 'B':
      f.Kind = ftBlob;
      break;
    case 'G':
      f.Kind = ftGraphic;
      break;
    default:
      f.Kind = ftUnknown;
  }
  return f;
}

std::vector<TFieldDef> ReadParadoxFields(const std::string& path) {
  static std::once_flag booted;
  // pxlib is set up once per process, before its first use here; call_once also holds when several
  // threads arrive together.
  std::call_once(booted, [] { PX_boot(); });
  std::string error;
  TParadoxFile file(&error);
  // The error text is filled by the callback during this call. It can stay empty when the open
  // fails without a report, hence the fallback wording.
  if (!file.Open(path))
    throw EDatabaseError("Cannot open table \"" + path +
                         "\": " + (error.empty() ? "not a Paradox table" : error) + ".");
  const pxhead_t* head = file.get()->px_head;
  std::vector<TFieldDef> fields;
  for (int i = 0; i < head->px_numfields; ++i) {
    const pxfield_t& pf = head->px_fields[i];
    TFieldDef f = ParadoxField(ValidUtf8(pf.px_fname ? pf.px_fname : ""), pf.px_ftype, pf.px_flen);
    // A Paradox primary key consists of the table's first fields, so a count suffices: with 2 key
    // fields, fields 0 and 1 are in the key.
    f.InKey = i < head->px_primarykeyfields;
    fields.push_back(std::move(f));
  }
  return fields;
}

std::vector<TFieldDef> ReadDbaseFields(const std::string& path) {
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  if (!dbf) throw EDatabaseError("Cannot open table \"" + path + "\": not a dBase table.");
  std::vector<TFieldDef> fields;
  for (int i = 0; i < DBFGetFieldCount(dbf); ++i) {
    // One byte more than the longest name, all zero, so the name ends in a terminator.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(dbf, i, name, &width, &decimals);
    fields.push_back(DbaseField(ValidUtf8(name), DBFGetNativeFieldType(dbf, i), width, decimals));
  }
  DBFClose(dbf);
  return fields;
}

TFileTablesDatabase::TFileTablesDatabase(const std::string& folder) : folder_(folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw EDatabaseError("Cannot open database \"" + folder + "\": the folder does not exist.");
}

// The flag for system tables makes no difference here, since a folder has none.
std::vector<std::string> TFileTablesDatabase::TableNames(bool) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (IsTableFile(entry)) names.push_back(entry.path().filename().string());
  // A folder that cannot be opened gives an empty loop with ec set, so the check has to follow the
  // loop to tell this from a folder without tables.
  if (ec) throw EDatabaseError("Cannot list the tables of \"" + folder_ + "\": " + ec.message() + ".");
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const auto ua = UpperAscii(a), ub = UpperAscii(b);
    // Letter case decides only between names that are otherwise equal, which makes the order the
    // same on each run, whatever order the file system lists them in.
    return ua != ub ? ua < ub : a < b;
  });
  listed_ = names;
  return names;
}

std::vector<TFieldDef> TFileTablesDatabase::Fields(const std::string& table) {
  // One listing serves a whole run; a name that is not in it sends for a fresh one.
  auto find = [&] {
    // The exact spelling goes first, because a case-sensitive file system can hold both Orders.db
    // and ORDERS.DB. Only when it is absent does a match without letter case count.
    auto it = std::find(listed_.begin(), listed_.end(), table);
    if (it == listed_.end())
      it = std::find_if(listed_.begin(), listed_.end(),
                        [&](const std::string& n) { return SameText(n, table); });
    return it;
  };
  auto it = find();
  if (it == listed_.end()) {
    // Called for its effect on listed_. The assignment there invalidates the old iterator, so the
    // search is repeated.
    TableNames(false);
    it = find();
  }
  if (it == listed_.end())
    throw EDatabaseError("Cannot open table \"" + table + "\": it is not a table of \"" + folder_ + "\".");
  // The path is made from the listed name and not from the one asked for, which gives the spelling
  // on disk.
  const std::string path = (fs::path(folder_) / *it).string();
  return UpperAscii(fs::path(*it).extension().string()) == ".DB" ? ReadParadoxFields(path)
                                                                 : ReadDbaseFields(path);
}

}  // namespace tavix
