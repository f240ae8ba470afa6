#include "diagramfile/ErFile.h"
#include "diagramfile/TextFile.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

TSaveResult Failed(const std::string& path, const std::string& cause) {
  return {false, "Cannot save " + Quoted(path) + ": " + cause + "."};
}

// Keeps a copy of the current file under a temporary name in the same folder, to become
// the backup once the new file is in place. Empty `copy` when there is nothing to keep.
std::string CopyCurrent(IFileSystem& fs, const std::string& path, const std::string& backup,
                        std::string& copy) {
  if (backup == path || !fs.Exists(path)) return {};
  std::string old;
  if (std::string error = fs.ReadFile(path, old); !error.empty())
    return "cannot read it for the backup: " + error;
  if (std::string error = fs.WriteTemp(backup, old, copy); !error.empty())
    return "cannot write the backup " + Quoted(backup) + ": " + error;
  return {};
}

}  // namespace

std::string BackupFileName(const std::string& path) {
  const auto folder = path.find_last_of("\\/:");
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (folder != std::string::npos && dot < folder)) return path + ".BAK";
  return path.substr(0, dot) + ".BAK";
}

TSaveResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup) {
  return SaveDiagramFile(surface, path, makeBackup, RealFileSystem(), CurrentFileTime);
}

TSaveResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup,
                            IFileSystem& fs, const TFileClock& clock) {
  std::string content;
  try {
    content = WriteDiagram(surface, clock ? clock() : CurrentFileTime());
  } catch (const TFileRangeError& e) {
    return Failed(path, std::string(e.what()) + "; nothing was written");
  }
  std::string temp;
  if (std::string error = fs.WriteTemp(path, content, temp); !error.empty()) return Failed(path, error);
  const std::string backup = BackupFileName(path);
  std::string copy;
  if (makeBackup) {
    if (std::string error = CopyCurrent(fs, path, backup, copy); !error.empty()) {
      fs.Remove(temp);
      return Failed(path, error);
    }
  }
  if (std::string error = fs.Rename(temp, path); !error.empty()) {
    fs.Remove(temp);
    if (!copy.empty()) fs.Remove(copy);
    return Failed(path, error);
  }
  if (!copy.empty()) {
    if (std::string error = fs.Rename(copy, backup); !error.empty()) {
      // Put the previous version back, so that neither file has changed.
      if (std::string undo = fs.Rename(copy, path); !undo.empty())
        return Failed(path, "cannot make the backup " + Quoted(backup) + ": " + error +
                                "; the previous version is kept as " + Quoted(copy) + ": " + undo);
      return Failed(path, "cannot make the backup " + Quoted(backup) + ": " + error);
    }
  }
  if (std::string error = fs.SyncFolder(path); !error.empty())
    return Failed(path, "written, but the folder could not be synced: " + error);
  return {true, {}};
}

TReadResult ReadDiagramFile(TDrawingSurface& surface, const std::string& path) {
  return ReadDiagramFile(surface, path, RealFileSystem());
}

TReadResult ReadDiagramFile(TDrawingSurface& surface, const std::string& path, IFileSystem& fs) {
  BringToFullSize(surface);
  std::string content;
  if (std::string error = fs.ReadFile(path, content); !error.empty())
    return {TReadOutcome::CannotOpen, "Cannot open " + Quoted(path) + ": " + error + "."};
  return {ReadDiagram(content, surface), {}};
}

}  // namespace tavix
