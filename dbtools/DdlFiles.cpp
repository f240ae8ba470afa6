#include "dbtools/DdlFiles.h"

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}
#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "dbtools/DdlModel.h"
#include "diagramfile/FileSystem.h"
#include "platform/TextRules.h"
#include "model/Diagram.h"

namespace tavix {

namespace fs = std::filesystem;

namespace {

// A field of a table file: name, the file format's type code, length and decimals.
struct TFileField {
  std::string Name;
  int Type = 0;
  int Length = 0;
  int Decimals = 0;
};

int Arg(const TKindedType& t, std::size_t i, int fallback) {
  return i < t.Args.size() ? t.Args[i] : fallback;
}

std::optional<TKindedType> KindOfColumn(const TDiagram& diagram, const TColumnPlan& c,
                                        const std::string& table, std::vector<std::string>& progress) {
  const std::string type = ResolveDomains(diagram, c.Attribute->ColumnType());
  const auto dbEntry = ParseTypeSpec(type);
  auto kind = dbEntry ? CommonType(*dbEntry) : std::nullopt;
  if (!kind)
    progress.push_back("Type \"" + type + "\" of column \"" + c.Name + "\" of table \"" + table +
                       "\" cannot be mapped; written as Char(10).");
  return kind;
}

TFileField DbaseField(const std::optional<TKindedType>& kind) {
  if (!kind) return {"", FTString, 10, 0};
  const int width = std::clamp(Arg(*kind, 0, 10), 1, 254);
  switch (kind->Kind) {
    case TTypeKind::Char:
    case TTypeKind::VarChar:
    case TTypeKind::Byte:
      return {"", FTString, kind->Args.empty() ? 1 : width, 0};
    case TTypeKind::Integer:
      return {"", FTInteger, 11, 0};
    case TTypeKind::SmallInt:
      return {"", FTInteger, 6, 0};
    case TTypeKind::Decimal:
    case TTypeKind::Numeric: {
      const int precision = std::clamp(Arg(*kind, 0, 15), 1, 18);
      const int scale = std::clamp(Arg(*kind, 1, 0), 0, precision - 1);
      return {"", FTDouble, precision + 2, scale};
    }
    case TTypeKind::Float:
      return {"", FTDouble, 20, 6};
    case TTypeKind::Money:
      return {"", FTDouble, 19, 4};
    case TTypeKind::Date:
      return {"", FTDate, 8, 0};
    case TTypeKind::Time:
      return {"", FTString, 8, 0};
    case TTypeKind::DateTime:
      return {"", FTString, 19, 0};
    case TTypeKind::Boolean:
      return {"", FTLogical, 1, 0};
    default:
      return {"", FTString, 254, 0};  // Blob, Text: no memo file is written
  }
}

TFileField ParadoxField(const std::optional<TKindedType>& kind) {
  if (!kind) return {"", pxfAlpha, 10, 0};
  const int length = std::clamp(Arg(*kind, 0, 1), 1, 255);
  switch (kind->Kind) {
    case TTypeKind::Char:
    case TTypeKind::VarChar:
      return {"", pxfAlpha, length, 0};
    case TTypeKind::Integer:
      return {"", pxfLong, 4, 0};
    case TTypeKind::SmallInt:
      return {"", pxfShort, 2, 0};
    case TTypeKind::Decimal:
    case TTypeKind::Numeric:
      return {"", pxfBCD, 17, std::clamp(Arg(*kind, 1, 0), 0, 32)};
    case TTypeKind::Float:
      return {"", pxfNumber, 8, 0};
    case TTypeKind::Money:
      return {"", pxfCurrency, 8, 0};
    case TTypeKind::Date:
      return {"", pxfDate, 4, 0};
    case TTypeKind::Time:
      return {"", pxfTime, 4, 0};
    case TTypeKind::DateTime:
      return {"", pxfTimestamp, 8, 0};
    case TTypeKind::Boolean:
      return {"", pxfLogical, 1, 0};
    case TTypeKind::Blob:
      return {"", pxfBLOb, 10, 0};
    case TTypeKind::Text:
      return {"", pxfMemoBLOb, 10, 0};
    case TTypeKind::Byte:
      return {"", pxfBytes, length, 0};
  }
  return {"", pxfAlpha, 10, 0};
}

// Field names cut to the format's length and kept unique within the table.
void NameFields(std::vector<TFileField>& fields, const TTablePlan& table, std::size_t maxLength) {
  TUniqueNames names;
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i].Name = names.Take(table.Columns[i].Name, maxLength);
}

bool WriteDbase(const std::string& path, const std::vector<TFileField>& fields, std::string& error) {
  DBFHandle dbf = DBFCreate(path.c_str());
  if (dbf == nullptr) {
    error = "cannot create the file";
    return false;
  }
  bool ok = true;
  for (const auto& f : fields)
    ok = ok && DBFAddField(dbf, f.Name.c_str(), static_cast<DBFFieldType>(f.Type), f.Length, f.Decimals) >= 0;
  DBFClose(dbf);
  if (!ok) error = "a field could not be added";
  return ok;
}

bool WriteParadox(const std::string& path, const std::string& table, const std::vector<TFileField>& fields,
                  int keys, std::string& error) {
  std::unique_ptr<pxdoc_t, void (*)(pxdoc_t*)> doc(PX_new(), PX_delete);
  if (!doc) {
    error = "the Paradox library could not start";
    return false;
  }
  // The library frees the field array and names itself, so they come from its allocator.
  auto* px = static_cast<pxfield_t*>(doc->malloc(doc.get(), sizeof(pxfield_t) * fields.size(), "fields"));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    px[i].px_fname = static_cast<char*>(doc->malloc(doc.get(), fields[i].Name.size() + 1, "field name"));
    std::memcpy(px[i].px_fname, fields[i].Name.c_str(), fields[i].Name.size() + 1);
    px[i].px_ftype = static_cast<char>(fields[i].Type);
    px[i].px_flen = fields[i].Length;
    px[i].px_fdc = fields[i].Decimals;
  }
  const int type = keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB;
  if (PX_create_file(doc.get(), px, static_cast<int>(fields.size()), path.c_str(), type) < 0) {
    error = "cannot create the file";
    return false;
  }
  PX_set_tablename(doc.get(), CutText(table, 79).c_str());
  if (keys > 0) PX_set_value(doc.get(), "numprimkeys", static_cast<float>(keys));
  PX_close(doc.get());
  return true;
}

// Two tables whose names differ only in characters a file name cannot hold (or in letter
// case, which many systems do not tell apart) would share one file, the later one
// overwriting the first: the build is refused before anything is written.
template <typename TFileName>
std::string FileNameClash(const TBuildPlan& plan, const TFileName& fileName) {
  std::unordered_map<std::string, const TTablePlan*> owners;  // upper-cased file name
  for (const auto& table : plan.Tables) {
    const std::string file = fileName(table);
    const auto [owner, added] = owners.try_emplace(UpperAscii(file), &table);
    if (!added)
      return "Tables \"" + owner->second->Name + "\" and \"" + table.Name + "\" would both be written to " +
             file + "; give one of them another table name. No table files were built.";
  }
  return {};
}

// A fresh hidden folder inside the destination for the tables being written, removed with
// whatever is left in it.
class TScratchFolder {
 public:
  explicit TScratchFolder(const std::string& folder) {
    std::string pattern = (fs::path(folder) / ".tavix-tables-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      error_ = std::strerror(errno);
    else
      path_ = pattern;
  }
  ~TScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// Neither library reports a failed write (a full disk leaves an empty or cut file), so a
// written table counts only when it opens again with all its fields.
bool ReadsBack(const std::string& path, bool dbase, std::size_t fieldCount, std::string& error) {
  int fields = -1;
  if (dbase) {
    if (DBFHandle dbf = DBFOpen(path.c_str(), "rb")) {
      fields = DBFGetFieldCount(dbf);
      DBFClose(dbf);
    }
  } else {
    std::unique_ptr<pxdoc_t, void (*)(pxdoc_t*)> doc(PX_new(), PX_delete);
    if (doc && PX_open_file(doc.get(), path.c_str()) == 0) {
      fields = PX_get_num_fields(doc.get());
      PX_close(doc.get());
    }
  }
  if (fields == static_cast<int>(fieldCount)) return true;
  error = "it does not read back whole, the disk may be full";
  return false;
}

// Syncs a written table and renames it over `path`.
bool Commit(const std::string& temp, const std::string& path, std::string& error) {
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  error = RealFileSystem().Rename(temp, path);
  return error.empty();
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    out += plain ? c : '_';
  }
  return out.empty() ? "_" : out;
}

namespace {

// Builds the tables into `result`; returns the line that says why the build failed (the
// last line of the progress then), or nothing.
std::string BuildInto(TFileBuild& result, const TDiagram& diagram, TBuildTarget target,
                      const std::vector<std::string>& selection, const std::string& folder, bool replace) {
  std::string failure;
  const auto fail = [&](std::string line) {
    failure = line;
    result.Progress.push_back(std::move(line));
  };
  const TBuildPlan plan = PlanBuild(diagram, selection);
  result.Progress = plan.Notes;
  const bool dbase = target == TBuildTarget::Dbase;
  const auto fileName = [&](const TTablePlan& table) {
    return SafeFileName(table.Name) + (dbase ? ".dbf" : ".DB");
  };
  if (std::string clash = FileNameClash(plan, fileName); !clash.empty()) {
    fail(clash);
    return failure;
  }
  TScratchFolder scratch(folder);
  if (!scratch.Error().empty()) {
    fail("No table files were built: cannot write in " + folder + ": " + scratch.Error() + ".");
    return failure;
  }
  for (const auto& table : plan.Tables) {
    std::vector<TFileField> fields;
    for (const auto& c : table.Columns) {
      const auto kind = KindOfColumn(diagram, c, table.Name, result.Progress);
      fields.push_back(dbase ? DbaseField(kind) : ParadoxField(kind));
    }
    NameFields(fields, table, dbase ? 10 : 25);
    const std::string path = (fs::path(folder) / fileName(table)).string();
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (exists && !replace) {
      result.Progress.push_back("Table \"" + table.Name + "\" left as it is: " + path + " exists.");
      continue;
    }
    // Written whole beside the folder's tables and then put in place, so a failure or a
    // killed run never leaves part of a table where the old one was.
    const std::string temp = scratch.Path() + "/" + fileName(table);
    std::string error;
    bool ok =
        dbase ? WriteDbase(temp, fields, error)
              : WriteParadox(temp, table.Name, fields, static_cast<int>(table.KeyColumns().size()), error);
    if (ok) ok = ReadsBack(temp, dbase, fields.size(), error) && Commit(temp, path, error);
    // The old table's primary index belongs to the old table.
    if (ok && exists && !dbase) fs::remove(fs::path(path).replace_extension(".PX"), ec);
    if (!ok) {
      fail("Table \"" + table.Name + "\" not built: " + path + ": " + error + ".");
      break;
    }
    result.Files.push_back(path);
    result.Progress.push_back("Table \"" + table.Name + "\" built: " + path);
  }
  if (!result.Files.empty())
    if (std::string error = RealFileSystem().SyncFolder(result.Files.front()); !error.empty())
      fail("The table files were written, but " + folder + " could not be synced: " + error + ".");
  return failure;
}

}  // namespace

TResultOf<TFileBuild> BuildTableFiles(const TDiagram& diagram, TBuildTarget target,
                                      const std::vector<std::string>& selection, const std::string& folder,
                                      bool replace) {
  TFileBuild build;
  std::string failure = BuildInto(build, diagram, target, selection, folder, replace);
  if (failure.empty()) return TResultOf<TFileBuild>::Success(std::move(build));
  return TResultOf<TFileBuild>::Failure(std::move(build), std::move(failure));
}

}  // namespace tavix
