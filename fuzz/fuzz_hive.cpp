// Feeds arbitrary bytes to the registry hive reader: the whole tree walked
// (keys, names, values, texts) from memory, and the same bytes read from a
// Windows folder's System32\config as both its SOFTWARE and its SYSTEM hive,
// as an audit of a disk from another PC reads them. Whatever comes in, the
// reader must not crash, hang, read out of bounds or allocate much.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audit/DiskRegistry.h"
#include "audit/HiveReader.h"

namespace {

const std::string& scratchWindows() {
  static const std::string windows = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    const std::string base =
        std::string(dir != nullptr ? dir : "/tmp") + "/quorvanta-fuzz-hive-" + std::to_string(getpid());
    mkdir(base.c_str(), 0700);
    mkdir((base + "/System32").c_str(), 0700);
    mkdir((base + "/System32/config").c_str(), 0700);
    return base;
  }();
  return windows;
}

void writeScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen((scratchWindows() + "/System32/config/" + name).c_str(), "wb");
  if (f == nullptr) return;
  if (size != 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

size_t visited = 0;

void walk(const hive::Hive& h, hive::Key key, int depth) {
  if (depth > 16 || ++visited > 4096) return;
  if (h.name(key).size() > 4 * 65536) std::abort();
  std::vector<hive::Value> values;
  h.values(key, values);
  for (const hive::Value& v : values) {
    if (v.data.size() > hive::kMaxValueData) std::abort();
    hive::text(v);
    hive::Value again;
    h.value(key, v.name, again);
  }
  std::vector<std::pair<std::string, hive::Key>> children;
  h.subkeys(key, children);
  if (children.size() > hive::kMaxListed) std::abort();
  for (const auto& [name, child] : children) walk(h, child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pe::MemorySource source(bytes);
  hive::Hive h(source);
  visited = 0;
  if (h.valid()) {
    walk(h, h.root(), 0);
    h.find(h.root(), "Microsoft\\Windows\\CurrentVersion\\App Paths");
  }

  writeScratch("SOFTWARE", data, size);
  writeScratch("SYSTEM", data, size);
  DiskRegistry registry;
  registry.load(scratchWindows());
  std::string name, value;
  for (int i = 0; registry.entryName(i, name); ++i) registry.entryPath(name, value);
  registry.environmentVariable("ProgramFiles", value);
  return 0;
}
