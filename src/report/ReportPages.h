// The report pages of a result: HTML in cp949, written piece by piece with
// nothing between the pieces, into one folder (by default the program
// folder's CheckOut/RST). Every page is made anew on each call from the result
// as it stands in memory, all rows included (also rows marked deleted that no
// save has dropped yet).
//
// Text taken from the result (product and company names, PC and user names,
// the auditor's particulars) is inserted HTML-escaped, so that it can never
// add markup to a page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct GroupCounts;
class GroupTally;
class RstFile;
class RstHistory;
class TextStream;

// The pages, in the order of the print dialog's list: the four of a result,
// then the departments page (installs and illegal copies per group).
enum class ReportPage { kCheckTable = 0, kCheckTableWithPrices = 1, kSwUsage = 2, kPcUsage = 3, kGroups = 4 };
inline constexpr int kReportPageCount = 5;

class ReportPages {
 public:
  // Pages go into `folder` (native); "" means the program folder's
  // CheckOut/RST.
  explicit ReportPages(RstFile& rst, std::string folder = "");
  ~ReportPages();

  // For a result loaded without its history (RstFile::loadWithoutHistory):
  // the pages that need the history read it from `history` (which must
  // outlive this object) in pieces, never holding it whole, and give the
  // same bytes as from the history in memory. This first pass logs the
  // history's refused rows as a load logs them and counts what the pages
  // need; every later pass checks that the file has not changed. False with
  // error() set when the history cannot be read; no page is then written.
  bool readHistory(RstHistory& history);
  // The memory that one pass over a history read in pieces may take to
  // gather the usage per PC (more passes are made for more PCs); 0: a
  // quarter of the history's bytes. A test seam.
  static void setSweepBytesForTesting(size_t bytes);

  // Each writer returns the native full path of the page it wrote, or "" when
  // the folder cannot be made or the file cannot be written; error() then
  // tells the system's reason (empty for the folder).
  std::string makePcUsagePage();
  std::string makeSwUsagePage();
  std::string makeCheckTablePage(bool withPrices);
  // The departments page "부서별 현황"; the group licences a roll-up wrote
  // beside the result's file, when there are any, give each department's
  // licences.
  std::string makeGroupsPage();
  // The page of the print dialog's list entry `index` (0 to 4); "" for any
  // other index.
  std::string makePage(int index);
  std::string makePage(ReportPage page) { return makePage(static_cast<int>(page)); }

  // The usage-per-PC page in parts, for a result too large to show at once:
  // the page's head and table frame with the blocks of the PCs (result rows)
  // firstPc to firstPc + pcs - 1 only (PCs without programs have none, as on
  // the whole page) and the closing with their total. The range is clipped to
  // the result's PCs; the whole range gives the whole page byte for byte.
  int pcCount() const;
  std::string pcUsageText(int firstPc, int pcs) const;
  // Writes such a part as "PC별 사용현황 (PC 1-500).html" (numbered from 1),
  // or as the whole page's file when the range holds every PC; the path, or
  // "" as the writers above.
  std::string makePcUsagePart(int firstPc, int pcs);
  std::string pcPartFileName(int firstPc, int pcs) const;

  // The usage-per-PC page of the command line: the whole page when the
  // result has at most `partSize` PCs (or `partSize` is 0), otherwise the
  // parts of `partSize` PCs each (as makePcUsagePart writes them) and, under
  // the whole page's name, an index page linking them with each part's
  // total and the grand total. The path of the page to open, "" as the
  // writers above; `parts` gets the paths of the parts written.
  static constexpr int kPcsPerPart = 1000;
  std::string makePcUsagePages(int partSize, std::vector<std::string>& parts);

  // The departments page's counts (also `report --by-group`'s): with the
  // group licences a roll-up wrote beside the result's file, when there are
  // any.
  GroupCounts groupCounts() const;

  const std::string& error() const { return error_; }
  const std::string& folder() const { return folder_; }

  // The cp949 file name of a page.
  static std::string fileName(ReportPage page);

 private:
  // Pages are written through a buffer of a fixed size, never held whole.
  std::string write(ReportPage page);
  // The writer returns false (error() set) when the page cannot be made:
  // nothing is then written.
  std::string write(const std::string& cp949Name, const std::function<bool(TextStream&)>& writer);
  bool writePage(ReportPage page, TextStream& stream) const;
  struct PcPrograms;
  class PcWriter;
  // The programs of the PCs [begin, end) (clipped to the result's).
  bool pcPrograms(int begin, int end, PcPrograms& p) const;
  // The ranges of [begin, end) whose programs are gathered at once: all of
  // it for a history in memory, else as many PCs as the memory for a pass
  // holds (at least `align` of them), each range but the last ending at
  // begin plus a multiple of `align`.
  std::vector<std::pair<int, int>> pcSweeps(int begin, int end, int align) const;
  bool pcUsageText(TextStream& stream, int firstPc, int pcs) const;
  // The page of the PCs `begin` to `end` - 1: head, blocks, closing; the
  // closing's total.
  long long pcRangeText(TextStream& stream, PcWriter& writer, const PcPrograms& p, int begin, int end) const;
  void swUsageText(TextStream& stream) const;
  void checkTableText(TextStream& stream, bool withPrices) const;
  void groupsText(TextStream& stream) const;

  RstFile& rst_;
  std::string folder_;
  mutable std::string error_;
  RstHistory* history_ = nullptr;
  std::vector<uint32_t> rowsPerPc_;    // of a history read in pieces: its rows per PC
  std::unique_ptr<GroupTally> tally_;  // and its departments' counts
};

// `value` HTML-escaped (& < > " ' become entities; cp949 double-byte
// characters never contain these bytes).
std::string htmlEscape(std::string_view value);
// "&nbsp;" repeated `count` times when `value` is exactly "-", otherwise the
// value HTML-escaped.
std::string dashToNbsp(std::string_view value, int count);
