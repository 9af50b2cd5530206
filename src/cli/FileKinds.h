// Which data-file kind a path names: by its extension (.ipt, .tls, .rst) or,
// for the master lists, by its name (checklist, filter, package with .dat,
// .bak or .tmp); else which kind its content is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataFile.h"

namespace cli {

enum class FileKind { kUnknown, kIpt, kTls, kRst, kChecklist, kFilter, kPackage };

FileKind kindOf(const std::string& path);
// The kind of a file by its content, for a name that tells none: the
// sections of an audit, totals or result file, or of a master list once
// unscrambled with `key`. kUnknown when it cannot be read or is none of them.
FileKind kindOfContent(const std::string& path, std::string_view key);
// Shows on standard error why a file of `kind` at `path` did not load: the
// log lines of the failed load and, after a "... DAMAGED" line, the marker
// at fault with its line (the log keeps its lines as they are).
void showLoadFailure(const std::vector<std::string>& logLines, FileKind kind, const std::string& path,
                     std::string_view key);
// A fresh, empty object of the kind (nullptr for kUnknown).
std::unique_ptr<DataFile> makeFile(FileKind kind);
// Writes the spreadsheet text of a loaded file; false when the kind has none.
// With `workbook` an .xlsx workbook of the same rows instead.
bool exportFile(DataFile& file, FileKind kind, const std::string& target, bool workbook = false);

}  // namespace cli
