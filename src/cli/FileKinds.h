// Which data-file kind a path names: by its extension (.ipt, .tls, .rst) or,
// for the master lists, by its name (checklist, filter, package with .dat,
// .bak or .tmp).
#pragma once

#include <memory>
#include <string>

#include "core/DataFile.h"

namespace cli {

enum class FileKind { kUnknown, kIpt, kTls, kRst, kChecklist, kFilter, kPackage };

FileKind kindOf(const std::string& path);
// A fresh, empty object of the kind (nullptr for kUnknown).
std::unique_ptr<DataFile> makeFile(FileKind kind);
// Writes the spreadsheet text of a loaded file; false when the kind has none.
bool exportFile(DataFile& file, FileKind kind, const std::string& target);

}  // namespace cli
