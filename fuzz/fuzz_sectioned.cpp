// Feeds arbitrary bytes to the readers of the data files: as the stored bytes
// of a master list (decoded, then read as checklist, filter and package), and
// as a totals, result and audit file read from disk. Whatever comes in, the readers must not
// crash, hang or read out of bounds; a file that loads must save and load
// back to the same tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collect/TlsFile.h"
#include "core/DataFile.h"
#include "core/MasterFile.h"
#include "data/ChecklistFile.h"
#include "data/FilterFile.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "result/RstFile.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/quorvanta-fuzz-" + std::to_string(getpid()) +
           ".ipt";
  }();
  return path;
}

void writeScratch(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

template <typename List>
void readList(const StringList& lines) {
  List list;
  list.loadLines(lines, "fuzz");
  if (list.isLoaded()) list.version();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  StringList lines;
  MasterFile::linesOf(MasterFile::unscramble(bytes, MasterFile::kDefaultKey), lines);
  readList<ChecklistFile>(lines);
  readList<FilterFile>(lines);
  readList<PackageFile>(lines);
  // The plain text read directly too, so that the fuzzer reaches rows.
  MasterFile::linesOf(bytes, lines);
  readList<ChecklistFile>(lines);
  {
    ChecklistFile list;
    if (list.loadLines(lines, "fuzz")) {
      std::string out;
      list.findByKey("a\tb\tc\td", out);
      list.findByExe("A.EXE");
    }
  }

  writeScratch(data, size);
  {
    TlsFile tls;
    if (tls.load(scratchPath())) {
      std::vector<int> users;
      StringList exes, paths;
      tls.historyOf("1", "0", users, exes, paths);
      tls.orderByVendor();
    }
    RstFile rst;
    if (rst.load(scratchPath())) rst.markDeleted(0);
  }
  IptFile ipt;
  if (ipt.load(scratchPath())) {
    std::vector<std::string> before;
    for (DataTable* t : ipt.sections())
      for (int r = 0; r < t->rowCount(); ++r) before.push_back(t->rowText(r));
    // Write back and read again: the same rows must come back.
    std::string text = sectionedText(ipt.sections(), false);
    writeScratch(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    IptFile again;
    if (!again.load(scratchPath())) std::abort();
    std::vector<std::string> after;
    for (DataTable* t : again.sections())
      for (int r = 0; r < t->rowCount(); ++r) after.push_back(t->rowText(r));
    if (before != after) std::abort();
  }
  return 0;
}
