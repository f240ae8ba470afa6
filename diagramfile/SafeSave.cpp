#include "diagramfile/ErFile.h"
#include "diagramfile/TextFile.h"
#include "platform/TextRules.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

TResult Failed(const std::string& path, const std::string& cause) {
  return TResult::Failure("Cannot save " + Quoted(path) + ": " + cause + ".");
}

// Why the file at `info` must not be replaced, or empty when it may.
std::string Refusal(const TPathInfo& info) {
  if (!info.error.empty()) return info.error;
  switch (info.kind) {
    case TPathInfo::TKind::Missing:
      return {};
    case TPathInfo::TKind::Regular:
      return info.readOnly ? "the file is read-only" : std::string();
    case TPathInfo::TKind::Directory:
      return "it is a folder";
    case TPathInfo::TKind::Other:
      return "not a regular file";
    case TPathInfo::TKind::DanglingLink:
      return DanglingLinkCause(info.linkText);
  }
  return {};
}

// Copies of the current file and of the current backup under temporary names, made before
// anything is renamed: the first becomes the backup, the second puts the old backup back
// should the new file fail to go into place.
struct TBackupCopies {
  std::string current;    // empty: there is no current file to keep
  std::string oldBackup;  // empty: there was no backup
};

std::string CopyTo(IFileSystem& fs, const std::string& from, const std::string& near, std::string& copy) {
  std::string content;
  if (std::string error = fs.ReadFile(from, content); !error.empty()) return error;
  return fs.WriteTemp(near, content, copy);
}

std::string MakeCopies(IFileSystem& fs, const std::string& target, const std::string& backup,
                       TBackupCopies& copies) {
  const TPathInfo old = fs.Inspect(backup);
  if (old.kind != TPathInfo::TKind::Missing && old.kind != TPathInfo::TKind::Regular)
    return "the backup " + Quoted(backup) + " is " + (old.error.empty() ? Refusal(old) : old.error);
  if (std::string error = CopyTo(fs, target, backup, copies.current); !error.empty())
    return "cannot write the backup " + Quoted(backup) + ": " + error;
  if (old.kind == TPathInfo::TKind::Regular) {
    if (std::string error = CopyTo(fs, backup, backup, copies.oldBackup); !error.empty()) {
      fs.Remove(copies.current);
      copies.current.clear();
      return "cannot keep the backup " + Quoted(backup) + ": " + error;
    }
  }
  return {};
}

}  // namespace

std::string BackupFileName(const std::string& path) {
  const auto folder = path.find_last_of("\\/:");
  const auto dot = path.find_last_of('.');
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  std::string name = dot == std::string::npos || (folder != std::string::npos && dot < folder)
                         ? path.substr(start)
                         : path.substr(start, dot - start);
  // A name that is as long as names may be keeps room for the extension.
  return path.substr(0, start) + CutText(name, kMaxFileNameBytes - 4) + ".BAK";
}

TResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup) {
  return SaveDiagramFile(surface, path, makeBackup, RealFileSystem(), CurrentFileTime);
}

// The order of the steps keeps every moment safe to be killed in: until the backup is
// renamed, file and backup are as they were; between the two renames the backup holds
// the version the file still holds; after the second, the new file is in place. What a
// killed save leaves are temporary files, which the next save of the file removes.
TResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup, IFileSystem& fs,
                        const TFileClock& clock) {
  std::string content;
  try {
    content = WriteDiagram(surface, clock ? clock() : CurrentFileTime());
  } catch (const TFileRangeError& e) {
    return Failed(path, std::string(e.what()) + "; nothing was written");
  }
  const TPathInfo info = fs.Inspect(path);
  if (std::string refused = Refusal(info); !refused.empty()) return Failed(path, refused);
  // A link is written through: the file it leads to is replaced, its backup is beside it.
  const std::string& target = info.target;
  const std::string backup = BackupFileName(target);
  fs.RemoveLeftovers(target);
  if (backup != target) fs.RemoveLeftovers(backup);

  std::string temp;
  if (std::string error = fs.WriteTemp(target, content, temp); !error.empty()) return Failed(path, error);
  TBackupCopies copies;
  if (makeBackup && info.kind == TPathInfo::TKind::Regular && backup != target) {
    if (std::string error = MakeCopies(fs, target, backup, copies); !error.empty()) {
      fs.Remove(temp);
      return Failed(path, error);
    }
  }
  const auto drop = [&fs](std::string& file) {
    if (!file.empty()) fs.Remove(file);
    file.clear();
  };
  if (!copies.current.empty()) {
    if (std::string error = fs.Rename(copies.current, backup); !error.empty()) {
      drop(temp);
      drop(copies.current);
      drop(copies.oldBackup);
      return Failed(path, "cannot make the backup " + Quoted(backup) + ": " + error);
    }
  }
  if (std::string error = fs.Rename(temp, target); !error.empty()) {
    drop(temp);
    if (!copies.current.empty()) {
      // The backup was made for a save that did not happen: put the old one back.
      const std::string undo =
          copies.oldBackup.empty() ? fs.Remove(backup) : fs.Rename(copies.oldBackup, backup);
      if (!undo.empty())
        return Failed(path, error + "; the previous backup " +
                                (copies.oldBackup.empty() ? std::string("could not be removed: ")
                                                          : "is kept as " + Quoted(copies.oldBackup) + ": ") +
                                undo);
    }
    return Failed(path, error);
  }
  drop(copies.oldBackup);
  if (std::string error = fs.SyncFolder(target); !error.empty())
    return Failed(path, "written, but the folder could not be synced: " + error);
  return TResult::Success();
}

TResult SavePrivateDiagramFile(const TDrawingSurface& surface, const std::string& path) {
  std::string content;
  try {
    content = WriteDiagram(surface, CurrentFileTime());
  } catch (const TFileRangeError& e) {
    return Failed(path, std::string(e.what()) + "; nothing was written");
  }
  if (std::string error = WritePrivateFile(path, content); !error.empty()) return Failed(path, error);
  return TResult::Success();
}

TReadResult ReadDiagramFile(TDiagram& diagram, const std::string& path) {
  return ReadDiagramFile(diagram, path, RealFileSystem());
}

TReadResult ReadDiagramFile(TDiagram& diagram, const std::string& path, IFileSystem& fs) {
  BringToFullSize(diagram);
  std::string content;
  if (std::string error = fs.ReadFile(path, content); !error.empty())
    return TReadResult::Failure(TReadOutcome::CannotOpen, "Cannot open " + Quoted(path) + ": " + error + ".");
  return ReadDiagram(content, diagram);
}

}  // namespace tavix
