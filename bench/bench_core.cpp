// Costs of the core data layer: reading a cell by column name, and loading a
// scrambled checklist of 100,000 rows with its two indexes.
//   cmake -B build-bench -DQUORVANTA_BUILD_BENCH=ON && cmake --build build-bench
//   build-bench/bin/bench_core
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/AppUtil.h"
#include "core/DataTable.h"
#include "core/Logger.h"
#include "core/MasterFile.h"
#include "core/SafeFile.h"
#include "data/ChecklistFile.h"

namespace {

// Builds a checklist as text, and measures two costs: reading a cell by column name from a
// 1,000-row table, and loading the checklist from a scrambled file. The load benchmark generates,
// scrambles and writes its text once before the timed loop, so an iteration covers only the load,
// a row count check and one lookup. The two benchmarks share no state.
std::string checklistText(int rows) {
  std::string text = "#HEADER_START\r\n2026122301\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    // Company names repeat every 997 rows, so rows 5 and 1002 both get "Company 5", while product
    // and file names stay unique.
    text += n + "\tCompany " + std::to_string(i % 997) + " Corporation\tProduct " + n + " Professional\t" +
            std::to_string(i % 20) + "\tprog" + n + ".exe\tPROG" + n + ".EXE\tCompany " +
            std::to_string(i % 997) + "\tProduct " + n + "\t" + std::to_string(10000 + i) + "\r\n";
  }
  text += "#CHECKLIST_END\r\n";
  return text;
}

void BM_CellByColumnName(benchmark::State& state) {
  MultiTable t(
      "#SWLIST",
      "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\tPATH");
  for (int i = 0; i < 1000; ++i) t.addRowText("1\ta\tb\t1\tc\td\te\tf\t100\tC:\\x", "\t");
  int r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.cell(r, "PATH"));  // the last column: the longest header scan
    // Wraps 999 back to 0, so the index stays within the 1,000 rows added above.
    r = (r + 1) % 1000;
  }
}
BENCHMARK(BM_CellByColumnName);

void BM_LoadChecklist(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::string path = "/tmp/quorvanta-bench-checklist-" + std::to_string(getpid()) + ".dat";
  std::string plain = checklistText(rows);
  SafeFile::writeAll(path, MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey)));
  for (auto _ : state) {
    ChecklistFile list;
    // Comparing the row count makes a partly read list fail the benchmark instead of giving a
    // figure that looks fast.
    if (!list.load(path) || list.listTable().rowCount() != rows) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(list.findByExe("prog5.exe"));
  }
  std::remove(path.c_str());
  state.counters["rows"] = rows;
  state.counters["bytes"] = static_cast<double>(plain.size());
  // Counts rows as items, so the reported rate is rows per second and the two sizes can be
  // compared.
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LoadChecklist)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
