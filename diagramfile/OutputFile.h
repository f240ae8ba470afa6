#pragma once

#include <string>
#include <string_view>

#include "diagramfile/FileSystem.h"
#include "platform/Result.h"

namespace tavix {

// Writes a whole output (a report, a script, a drawing) so that a failure or a killed run
// never leaves part of it in place of what was there: the content goes to a new file in
// the target's folder, flushed and synced, which is then renamed over the target.
//  - A link is written through: the file it names is replaced and the link stays; a link
//    to nothing is refused.
//  - A character device or a pipe (a terminal, /dev/null, another program's input) holds
//    nothing to keep and cannot be replaced: it is written straight, every write checked.
//  - A directory, a block device or a socket is refused.
// On failure the result's text is CannotWriteMessage with the cause as the system words
// it ("No space left on device"); the caller shows it.
TResult WriteOutputFile(const std::string& path, std::string_view content);
TResult WriteOutputFile(const std::string& path, std::string_view content, IFileSystem& fs);

// The message for a failed output: Cannot write "PATH": CAUSE.
std::string CannotWriteMessage(const std::string& path, const std::string& cause);

}  // namespace tavix
