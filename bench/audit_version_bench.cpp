// The cost of reading one program file's identity, by the file's size: the
// reader touches only the headers, the resource directory and the version
// block, so the cost must not grow with the file.
//   bench/audit_bench.sh runs it; alone: build-bench/bin/audit_version_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "PeBuilder.h"
#include "audit/FileVersionInfo.h"

namespace {

std::string fileOfSize(int64_t padding) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/quorvanta-bench-" +
                           std::to_string(getpid()) + "-" + std::to_string(padding) + ".exe";
  const std::string image = pebuild::programFile("ACME Corp", "Rocket", "5.1.2600", "rocket.exe", false,
                                                 static_cast<uint32_t>(padding));
  std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  return path;
}

void BM_ReadIdentityKey(benchmark::State& state) {
  const std::string path = fileOfSize(state.range(0));
  FileVersionInfo info;
  for (auto _ : state) benchmark::DoNotOptimize(readIdentityKey(info, path));
  state.counters["file_bytes"] = static_cast<double>(state.range(0));
  unlink(path.c_str());
}
BENCHMARK(BM_ReadIdentityKey)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Arg(256 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
