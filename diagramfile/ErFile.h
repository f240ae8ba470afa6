#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "diagramfile/FileSystem.h"
#include "platform/Result.h"

namespace tavix {

class TDiagram;
class TDrawingSurface;

// Days since 30 December 1899; the fraction is the local time of day.
using TFileClock = std::function<double()>;
double CurrentFileTime();
// The 23-character form of line 4: sign or blank, d.dddddddddddddd, "E", sign, 4 digits.
std::string FormatFileTime(double days);

// The whole diagram in the file format, CR LF line ends, with the positions and the size it
// has at 100%; the diagram and its view are not changed. Throws TFileRangeError when a
// number is one the reader would refuse.
std::string WriteDiagram(const TDiagram& diagram, double saveTime);

enum class TReadOutcome {
  Read,         // the whole file was read
  NotADiagram,  // unknown header: nothing was read
  Corrupted,    // a fault in the file: what was read before it stays
  CannotOpen,   // the file could not be read (ReadDiagramFile only)
};

// Read is the one success; every other outcome fails with the text the user is shown:
// "Input file is not a TAVIX diagram. Please select another file.",
// "Input file is corrupted. Please save the diagram content to another file." or
// Cannot open "PATH": CAUSE.
using TReadResult = TResultOf<TReadOutcome>;

// Brings the diagram to 100% (the zoom at which files hold positions), if its view shows
// it at another; a diagram with no view is at 100%.
void BringToFullSize(TDiagram& diagram);

// Reads diagram text into the diagram: Open clears the diagram first, Merge does not.
// Leaves the diagram at 100%, shown at the width and height the file states (kept in the
// model, so that with no view a file written from it states them again). Shows nothing:
// the caller shows the result's message.
TReadResult ReadDiagram(std::string_view content, TDiagram& diagram);

// Open and Merge: brings the diagram to 100%, reads the file and then ReadDiagram.
TReadResult ReadDiagramFile(TDiagram& diagram, const std::string& path);
TReadResult ReadDiagramFile(TDiagram& diagram, const std::string& path, IFileSystem& fs);

// The name of the backup of a diagram file: the extension (from the last "." after the
// last "\", "/" or ":") replaced by ".BAK", or ".BAK" appended when there is none.
std::string BackupFileName(const std::string& path);

// Save (makeBackup true) and Save As (false). Writes a temporary file in the same folder,
// syncs it, turns the old file into the backup (replacing an older one) and renames the
// temporary file into place. On failure the file and its backup are as they were, the
// zoom is as it was, and the result's text (Cannot save "PATH": CAUSE.) says why; the
// caller shows it.
TResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup);
TResult SaveDiagramFile(TDrawingSurface& surface, const std::string& path, bool makeBackup, IFileSystem& fs,
                        const TFileClock& clock);

// A copy of the diagram only the user may read (a recovery copy), through WritePrivateFile:
// no backup, and a link at `path` is replaced, never written through. Fails as
// SaveDiagramFile does.
TResult SavePrivateDiagramFile(const TDrawingSurface& surface, const std::string& path);

}  // namespace tavix
