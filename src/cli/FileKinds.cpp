#include "cli/FileKinds.h"

#include "collect/TlsFile.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "result/RstFile.h"

namespace cli {

FileKind kindOf(const std::string& path) {
  std::string lower = codepage::toLower(path);
  std::string ext = AppUtil::fileExtension(lower);
  if (ext == ".ipt") return FileKind::kIpt;
  if (ext == ".tls") return FileKind::kTls;
  if (ext == ".rst") return FileKind::kRst;
  if (ext == ".dat" || ext == ".bak" || ext == ".tmp") {
    size_t slash = lower.find_last_of('/');
    std::string base = lower.substr(slash == std::string::npos ? 0 : slash + 1);
    base.resize(base.size() - ext.size());
    if (base == "checklist") return FileKind::kChecklist;
    if (base == "filter") return FileKind::kFilter;
    if (base == "package") return FileKind::kPackage;
  }
  return FileKind::kUnknown;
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

bool exportFile(DataFile& file, FileKind kind, const std::string& target) {
  switch (kind) {
    case FileKind::kIpt:
      return static_cast<IptFile&>(file).exportText(target);
    case FileKind::kTls:
      return static_cast<TlsFile&>(file).exportText(target);
    case FileKind::kRst:
      return static_cast<RstFile&>(file).exportText(target);
    default:
      return false;
  }
}

}  // namespace cli
