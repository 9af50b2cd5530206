#include "cli/FileKinds.h"

#include "cli/Cli.h"
#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DamageReason.h"
#include "core/MasterFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/ListSource.h"
#include "data/PackageFile.h"
#include "platform/Path.h"
#include "result/RstFile.h"

namespace cli {

FileKind kindOf(const std::string& path) {
  std::string lower = codepage::toLower(path);
  std::string ext = AppUtil::fileExtension(lower);
  if (ext == ".ipt") return FileKind::kIpt;
  if (ext == ".tls") return FileKind::kTls;
  if (ext == ".rst") return FileKind::kRst;
  if (ext == ".dat" || ext == ".bak" || ext == ".tmp") {
    std::string base = platform::path::fileNameOf(lower);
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
  for (size_t pos = text.find(marker); pos != std::string_view::npos; pos = text.find(marker, pos + 1)) {
    const bool atStart = pos == 0 || text[pos - 1] == '\n' || text[pos - 1] == '\r';
    const size_t after = pos + marker.size();
    const bool atEnd = after == text.size() || text[after] == '\r' || text[after] == '\n';
    if (atStart && atEnd) return true;
  }
  return false;
}

bool isMasterList(FileKind kind) {
  return kind == FileKind::kChecklist || kind == FileKind::kFilter || kind == FileKind::kPackage;
}

}  // namespace

FileKind kindOfContent(const std::string& path, std::string_view key) {
  std::string data;
  if (!readWholeFile(path, data)) return FileKind::kUnknown;
  // Only the result file has "#BASEINFO", only the totals and result files
  // "#PCHISTORY", and "#USERINFO" is in all three.
  if (hasMarkerLine(data, "#BASEINFO_START")) return FileKind::kRst;
  if (hasMarkerLine(data, "#PCHISTORY_START")) return FileKind::kTls;
  if (hasMarkerLine(data, "#USERINFO_START")) return FileKind::kIpt;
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

void showLoadFailure(const std::vector<std::string>& logLines, FileKind kind, const std::string& path,
                     std::string_view key) {
  bool damaged = false;
  for (const auto& l : logLines) {
    message(l);
    damaged = damaged || (l.size() >= 8 && l.compare(l.size() - 8, 8, " DAMAGED") == 0);
  }
  auto file = makeFile(kind);
  if (!damaged || file == nullptr) return;
  std::vector<std::string> names;
  for (DataTable* t : file->sections()) names.push_back(t->name());
  std::string data;
  if (!readWholeFile(path, data)) return;
  const std::string reason = isMasterList(kind)
                                 ? sectioned::damageReasonOfList(MasterFile::unscramble(data, key), names)
                                 : sectioned::damageReasonOfText(data, names);
  if (!reason.empty()) message(codepage::nativeToCp949(path) + ": " + reason);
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

bool exportFile(DataFile& file, FileKind kind, const std::string& target, bool workbook) {
  switch (kind) {
    case FileKind::kIpt: {
      auto& ipt = static_cast<IptFile&>(file);
      return workbook ? ipt.exportXlsx(target) : ipt.exportText(target);
    }
    case FileKind::kTls: {
      auto& tls = static_cast<TlsFile&>(file);
      return workbook ? tls.exportXlsx(target) : tls.exportText(target);
    }
    case FileKind::kRst: {
      auto& rst = static_cast<RstFile&>(file);
      return workbook ? rst.exportXlsx(target) : rst.exportText(target);
    }
    default:
      return false;
  }
}

}  // namespace cli
