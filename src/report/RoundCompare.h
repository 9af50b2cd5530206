// Two audit rounds compared: two audit files (.ipt, one PC each), two totals
// files (.tls) or two result files (.rst). Programs are matched by the
// identity the totals count them by (a package by DB_ID, company, edition
// name and price; a checklist program by DB_ID and origin, an
// operating-system entry or Mac program by its names and price too;
// registered and hand-added programs by their four identity cells). PCs are
// matched by group and PC name, else by PC name alone. The outcome is two
// tables: per program the counts before and after, per PC the programs added
// and removed with their folders and the PCs that appear or disappear.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Sheet.h"

class IptFile;
class TlsFile;
class RstFile;
class MultiTable;

// One round as the comparison reads it. Its texts are views into the file it
// was taken from, which must outlive it.
struct Round {
  enum Kind { kAudit, kTotals, kResult };
  Kind kind = kTotals;
  struct Program {
    std::string key;
    std::string_view status, company, product, version, original;
    long long installed = 0, licensed = 0;
  };
  struct Install {
    int program;
    std::string_view folder;
  };
  struct Pc {
    std::string_view group, name, user;
    size_t first = 0, count = 0;  // its installations in `installs`
  };
  std::vector<Program> programs;  // one per identity, in the file's order
  std::vector<Pc> pcs;
  std::vector<Install> installs;  // PC after PC, each PC's in the file's order
  std::span<const Install> installsOf(const Pc& pc) const { return {installs.data() + pc.first, pc.count}; }
};

Round roundOf(const IptFile& audit);
Round roundOf(TlsFile& totals);
Round roundOf(const RstFile& result);
// roundOf(result) in two steps, for a history read in pieces: the programs
// and PCs without installations, `of` mapping each program row to its
// program in the round (-1: marked deleted); then, for each piece of the
// history, visit(pc, program, folder) for every row that roundOf counts, in
// row order.
Round resultRound(const RstFile& result, std::vector<int>& of);
void forEachResultInstall(const MultiTable& history, const std::vector<int>& of, size_t pcs,
                          const std::function<void(int pc, int program, std::string_view folder)>& visit);

struct RoundComparison {
  bool licences = false;  // result files: licensed counts and copies too
  struct Program {
    std::string status, company, product, version, original;
    long long installedBefore = 0, installedAfter = 0, licensedBefore = 0, licensedAfter = 0;
    bool before = false, after = false;  // found in each round
  };
  enum class PcChange { kAdded, kRemoved, kPcAppears, kPcDisappears, kGroupChanged };
  struct PcRow {
    PcChange change;
    std::string group, pcName, user;
    std::string company, product, folder;  // the program added or removed
    std::string remark;                    // earlier group; number of programs of a PC
  };
  std::vector<Program> programs;  // the new round's order, then those gone
  std::vector<PcRow> pcs;

  // Titles and cells of the two tables (cp949), as every output shows them.
  static std::vector<std::string> programTitles(bool licences);
  std::vector<std::string> programCells(const Program& p) const;
  static std::vector<std::string> pcTitles();
  static std::vector<std::string> pcCells(const PcRow& row);
  // Which cells of programCells() are counts (numbers in a workbook).
  bool programCellIsCount(size_t column) const;

  // Both tables in one sheet: a title line, the program table, an empty row,
  // a title line and the PC table.
  Sheet sheet() const;
  // Writes sheet() to the native path: an .xlsx workbook when the path ends
  // in .xlsx, else the tab-separated text. 0, or an error number with the
  // reason in `reason`.
  int writeSheet(const std::string& path, std::string& reason) const;
  // Both tables as aligned text for a terminal (cp949, LF).
  std::string text() const;
  // The page "점검결과 비교" (cp949 HTML) in the look of the report pages.
  std::string page(const std::string& beforeName, const std::string& afterName) const;
};

RoundComparison compareRounds(const Round& before, const Round& after);

// The file name of the page, cp949.
std::string comparisonPageName();
// Writes page() as that file into the native `folder` (made when missing);
// its native path, or "" with the reason in `reason`.
std::string writeComparisonPage(const RoundComparison& comparison, const std::string& folder,
                                const std::string& beforeName, const std::string& afterName,
                                std::string& reason);
