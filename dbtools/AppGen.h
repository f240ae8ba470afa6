#pragma once

#include <string>
#include <vector>

#include "platform/Result.h"

namespace tavix {

class TDiagram;

enum class TFormStyle { MdiFrame, NormalFrame };
enum class TPresentation { Standard, Grid };

struct TAppOptions {
  TFormStyle Style = TFormStyle::MdiFrame;
  TPresentation Presentation = TPresentation::Standard;
  std::string ApplicationName = "Pilot";
  std::string DatabaseName;
};

struct TAppFile {
  std::string Name;  // file name within the application folder
  std::string Text;
};

// The "delphi" application: a project source, the main form (unit Main) in the chosen
// style, and one data-entry form unit per selected entity on its table, each unit with its
// form file. Column and table names are those the database build uses.
std::vector<TAppFile> GenerateApplication(const TDiagram& diagram, const TAppOptions& options,
                                          const std::vector<std::string>& forms,
                                          std::vector<std::string>& progress);

struct TAppBuild {
  std::vector<std::string> Files;  // full paths written
  std::vector<std::string> Progress;
};

// Generates the application and writes its files into `folder`, which must exist. A
// failure's text is also the last line of the progress.
TResultOf<TAppBuild> BuildApplication(const TDiagram& diagram, const TAppOptions& options,
                                      const std::vector<std::string>& forms, const std::string& folder);

// The text as an Object Pascal string literal: printable ASCII quoted, other bytes as #n.
std::string PascalString(const std::string& text);

}  // namespace tavix
