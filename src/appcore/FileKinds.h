// The kinds of data file, decided once for both front ends: which kind a
// path names, by its extension (.ipt, .tls, .rst) or, for the master lists,
// by its name (checklist, filter, package with .dat, .bak or .tmp); which
// kind a file's content is; a fresh object of a kind. Each kind's export is
// its DataFile::exportTo().
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/DataFile.h"

namespace filekinds {

enum class FileKind { kUnknown, kIpt, kTls, kRst, kChecklist, kFilter, kPackage };

FileKind kindOf(const std::string& path);
// The kind of a file by its content, for a name that tells none: the
// sections of an audit, totals or result file, or of a master list once
// unscrambled with `key`. kUnknown when it cannot be read or is none of them.
FileKind kindOfContent(const std::string& path, std::string_view key);
// A fresh, empty object of the kind (nullptr for kUnknown).
std::unique_ptr<DataFile> makeFile(FileKind kind);
bool isMasterList(FileKind kind);

}  // namespace filekinds
