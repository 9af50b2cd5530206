// The command line's side of the data-file kinds (app/FileKinds.h): why a
// file did not load. A loaded file's export is its DataFile::exportTo().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "appcore/FileKinds.h"
#include "core/DataFile.h"

namespace cli {

using filekinds::FileKind;
using filekinds::kindOf;
using filekinds::kindOfContent;
using filekinds::makeFile;

// Shows on standard error why a file of `kind` at `path` did not load: the
// log lines of the failed load and, after a "... DAMAGED" line, the marker
// at fault with its line (the log keeps its lines as they are).
void showLoadFailure(const std::vector<std::string>& logLines, FileKind kind, const std::string& path,
                     std::string_view key);

}  // namespace cli
