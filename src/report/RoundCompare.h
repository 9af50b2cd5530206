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

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Sheet.h"

class TextStream;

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

// Texts kept once each for the life of the table: a number stands for each,
// and a text interned twice gets the same number.
class TextTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  TextTable() = default;
  TextTable(const TextTable&) = delete;
  TextTable& operator=(const TextTable&) = delete;
  TextTable(TextTable&&) = default;
  TextTable& operator=(TextTable&&) = default;
  // The number of `text`, added when it is not there yet.
  uint32_t intern(std::string_view text);
  // A number for `text` without looking for an equal one (a text that is
  // known not to repeat, such as a PC's name); find() never finds it.
  uint32_t keep(std::string_view text);
  // The number of an interned text equal to `text`, or kNone.
  uint32_t find(std::string_view text) const;
  std::string_view operator[](uint32_t id) const { return views_[id]; }
  size_t size() const { return views_.size(); }

 private:
  std::string_view store(std::string_view text);
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t room_ = 0;
  std::vector<std::string_view> views_;
  std::unordered_map<std::string_view, uint32_t> index_;
};

// One round in the compact form the comparison reads: its texts in a table
// of its own (the folders and the programs' cells interned), an installation
// as two numbers, nothing of the file it was read from kept.
struct RoundTable {
  Round::Kind kind = Round::kTotals;
  TextTable texts;
  struct Program {
    std::string key;
    uint32_t status = 0, company = 0, product = 0, version = 0, original = 0;
    long long installed = 0, licensed = 0;
  };
  struct Install {
    uint32_t program;
    uint32_t folder;  // interned
  };
  struct Pc {
    uint32_t group = 0, name = 0, user = 0;
    uint32_t count = 0;
    uint64_t first = 0;  // its installations in `installs`
  };
  std::vector<Program> programs;  // one per identity, in the file's order
  std::vector<Pc> pcs;
  std::vector<Install> installs;  // PC after PC, each PC's in the file's order
  std::span<const Install> installsOf(const Pc& pc) const {
    return {installs.data() + pc.first, static_cast<size_t>(pc.count)};
  }
};

// The compact form of a round read from a file already loaded.
RoundTable tableOf(const Round& round);

// Reads a totals or result file (native path) into `out` without keeping the
// file's bytes: the sections but the history read whole, the history a piece
// of `pieceBytes` at a time. kReadWhole when the file is one that the loader
// would read with a word in the log (damaged, or a row it refuses): then it
// is to be loaded the usual way, which logs why. kChanged, with `reason`,
// when the file changed while it was read.
enum class RoundRead { kRead, kReadWhole, kChanged };
RoundRead readRoundTable(const std::string& path, Round::Kind kind, RoundTable& out, std::string& reason);
// The piece size of readRoundTable (0 sets the usual one back; any other
// also cuts even a small history into three runs read on threads of their
// own, as a large one is cut), and a hook
// called between the scan of a file's sections and the reading of its
// history; for tests. Not thread-safe: set them before anything reads.
void setRoundPieceBytesForTesting(size_t bytes);
void setRoundReadHookForTesting(std::function<void(const std::string& path)> hook);

class PcRowSource;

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
  // A row of the PC table as it is made: views valid during the call.
  struct PcRowView {
    PcChange change;
    std::string_view group, pcName, user, company, product, folder, remark;
  };
  std::vector<Program> programs;  // the new round's order, then those gone
  // The PC table when its rows are held; else they are made again from the
  // two rounds each time they are gone through.
  std::vector<PcRow> pcs;
  std::shared_ptr<const PcRowSource> source;

  // Calls visit(row) for each row of the PC table in order, until it returns
  // false.
  void forEachPcRow(const std::function<bool(const PcRowView&)>& visit) const;
  // Makes `pcs` hold the first `limit` rows of the PC table; the number of
  // rows in all.
  size_t holdRows(size_t limit);

  // Titles and cells of the two tables (cp949), as every output shows them.
  static std::vector<std::string> programTitles(bool licences);
  std::vector<std::string> programCells(const Program& p) const;
  static std::vector<std::string> pcTitles();
  static std::vector<std::string> pcCells(const PcRow& row);
  static std::vector<std::string> pcCells(const PcRowView& row);
  // Which cells of programCells() are counts (numbers in a workbook).
  bool programCellIsCount(size_t column) const;

  // Both tables in one sheet: a title line, the program table, an empty row,
  // a title line and the PC table.
  Sheet sheet() const;
  // Writes the sheet to the native path as the rows are made: an .xlsx
  // workbook when the path ends in .xlsx, else the tab-separated text;
  // nothing is left at the path when it fails. 0, or an error number with
  // the reason in `reason`.
  int writeSheet(const std::string& path, std::string& reason) const;
  // Both tables as aligned text for a terminal (cp949, LF), into `stream` a
  // line at a time (the PC rows gone through twice: for the columns' widths,
  // then for the lines). False once the stream has failed.
  bool writeText(TextStream& stream) const;
  std::string text() const;
  // The page "점검결과 비교" (cp949 HTML) in the look of the report pages.
  bool writePage(TextStream& stream, const std::string& beforeName, const std::string& afterName) const;
  std::string page(const std::string& beforeName, const std::string& afterName) const;
};

// The comparison of two rounds; its PC rows are made from the two tables
// whenever they are gone through (the comparison keeps the tables).
RoundComparison compareRounds(std::shared_ptr<const RoundTable> before,
                              std::shared_ptr<const RoundTable> after);
// The same with every PC row held.
RoundComparison compareRounds(const Round& before, const Round& after);

// The file name of the page, cp949.
std::string comparisonPageName();
// Writes the page as that file into the native `folder` (made when
// missing), as its rows are made; nothing is left of it when it fails. Its
// native path, or "" with the reason in `reason`.
std::string writeComparisonPage(const RoundComparison& comparison, const std::string& folder,
                                const std::string& beforeName, const std::string& afterName,
                                std::string& reason);
