#pragma once

#include <string>
#include <vector>

#include "dbtools/DdlDialect.h"
#include "platform/Result.h"

namespace tavix {

class TDiagram;

struct TFileBuild {
  std::vector<std::string> Files;     // full paths of the table files written
  std::vector<std::string> Progress;  // one line per step, and what had to change
};

// Builds an empty table file for each selected entity into `folder`: a dBase file
// (<table>.dbf, the spelling shapelib writes) or a Paradox table (<table>.DB, key fields first and marked as
// its key). An existing file is replaced only when `replace` is set ("Drop Table"); otherwise the table is
// left as it is and said so. Fails when a table could not be written; the failure's text is also the last
// line of the progress.
TResultOf<TFileBuild> BuildTableFiles(const TDiagram& diagram, TBuildTarget target,
                                      const std::vector<std::string>& selection, const std::string& folder,
                                      bool replace);

// A table or field name made safe for a file name: only ASCII letters, digits, '_' and
// '-' are kept, others become '_'.
std::string SafeFileName(const std::string& name);

}  // namespace tavix
