#pragma once

#include <string>
#include <vector>

#include "dbtools/SchemaCheck.h"

namespace tavix {

// The findings as JSON: the file, whether the further rules ran and for which target, and
// each finding's rule, message and place.
std::string CheckJson(const std::string& file, const TCheckOptions& options,
                      const std::vector<TCheckFinding>& findings);

// The findings as a SARIF 2.1.0 log with one run: the diagram file is the run's one
// artifact and every result's location; the model object is its logical location.
std::string CheckSarif(const std::string& file, const std::string& toolVersion, const TCheckOptions& options,
                       const std::vector<TCheckFinding>& findings);

// A path as a URI reference: a relative path stays relative, an absolute one becomes a
// file: URI; bytes other than unreserved characters and '/' are percent-encoded.
std::string PathUri(const std::string& path);

}  // namespace tavix
