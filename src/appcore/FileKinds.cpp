/*
 * Tells which kind of data file a path stands for and makes the matching object. kindOf looks at
 * the name alone and never opens the file, while kindOfContent ignores the name and searches the
 * bytes for section markers, first as stored and then unscrambled. Both answer kUnknown when
 * nothing fits, and makeFile turns that into nullptr, so callers must check before using the
 * object.
 */
#include "appcore/FileKinds.h"

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/MasterFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/ListSource.h"
#include "data/PackageFile.h"
#include "platform/Path.h"
#include "result/RstFile.h"

namespace filekinds {

FileKind kindOf(const std::string& path) {
  std::string lower = codepage::toLower(path);
  std::string ext = AppUtil::fileExtension(lower);
  if (ext == ".ipt") return FileKind::kIpt;
  if (ext == ".tls") return FileKind::kTls;
  if (ext == ".rst") return FileKind::kRst;
  if (ext == ".dat" || ext == ".bak" || ext == ".tmp") {
    std::string base = platform::path::fileNameOf(lower);
    // Cuts the extension off the lowered name: "Filter.BAK" becomes "filter.bak", and 10 - 4
    // leaves "filter".
    base.resize(base.size() - ext.size());
    if (base == "checklist") return FileKind::kChecklist;
    if (base == "filter") return FileKind::kFilter;
    if (base == "package") return FileKind::kPackage;
  }
  return FileKind::kUnknown;
}

namespace {

// True when `marker` stands in `text` as a whole line.
bool hasMarkerLine(std::string_view text, std::string_view marker) {
  // A hit inside a longer line does not end the search. In "x#A\n#A" the marker "#A" at 1 fails
  // atStart, and the one at 4 passes both tests.
  for (size_t pos = text.find(marker); pos != std::string_view::npos; pos = text.find(marker, pos + 1)) {
    const bool atStart = pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
    const size_t after = pos + marker.size();
    const bool atEnd = after == text.size() || text[after] == '\r' || text[after] == '\n';
    if (atStart && atEnd) return true;
  }
  return false;
}

}  // namespace

bool isMasterList(FileKind kind) {
  return kind == FileKind::kChecklist || kind == FileKind::kFilter || kind == FileKind::kPackage;
}

FileKind kindOfContent(const std::string& path, std::string_view key) {
  std::string data;
  int err = 0;
  // A file that cannot be read gives the same answer as an unrecognised one; `err` is not passed
  // on.
  if (!datainput::readWhole(path, data, err)) return FileKind::kUnknown;
  // Only the result file has "#BASEINFO", only the totals and result files
  // "#PCHISTORY", and "#USERINFO" is in all three.
  if (hasMarkerLine(data, "#BASEINFO_START")) return FileKind::kRst;
  // The order matters: a result file holds this section too and must already have been sorted out
  // above, just as both must be before the audit test below.
  if (hasMarkerLine(data, "#PCHISTORY_START")) return FileKind::kTls;
  if (hasMarkerLine(data, "#USERINFO_START")) return FileKind::kIpt;
  // Master lists are stored scrambled, so their text can be judged only after decoding with `key`.
  switch (listsource::kindFromText(MasterFile::unscramble(data, key))) {
    case listsource::ListKind::kChecklist:
      return FileKind::kChecklist;
    case listsource::ListKind::kFilter:
      return FileKind::kFilter;
    case listsource::ListKind::kPackage:
      return FileKind::kPackage;
    default:
      return FileKind::kUnknown;
  }
}

std::unique_ptr<DataFile> makeFile(FileKind kind) {
  switch (kind) {
    case FileKind::kIpt:
      return std::make_unique<IptFile>();
    case FileKind::kTls:
      return std::make_unique<TlsFile>();
    case FileKind::kRst:
      return std::make_unique<RstFile>();
    case FileKind::kChecklist:
      return std::make_unique<ChecklistFile>();
    case FileKind::kFilter:
      return std::make_unique<FilterFile>();
    case FileKind::kPackage:
      return std::make_unique<PackageFile>();
    default:
      return nullptr;
  }
}

}  // namespace filekinds
