/*
 * Writes the list of programs on each PC, as one page or as several parts behind an index page.
 * The rows come from the result's own history table or from a history read in pieces; for the
 * latter readHistory() must succeed first, since its row counts per PC size the sweeps of
 * pcSweeps() and the places pcPrograms() fills. Each sweep's programs go through one PcWriter,
 * which makes the HTML blocks and returns the sums for the closing totals. If a PC's row count
 * differs between the passes, the page fails.
 */
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataFile.h"
#include "core/Logger.h"
#include "core/WholeLines.h"
#include "report/GroupCounts.h"
#include "report/PageText.h"
#include "report/ReportPages.h"
#include "report/RoundCompare.h"
#include "result/RstFile.h"
#include "result/RstHistory.h"

using namespace reportpage;

namespace {

// The fixed pieces of the page, as UTF-8 source text (made cp949 once).
const char* const kPcHead[] = {
    "<html>",
    "<head>",
    "<title>PC별 사용현황 - Quorvanta</title>",
    "<meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>",
    "<style>",
    "  td { font-size: 10pt; line-height: 15pt; word-break:break-all; }",
    "  .title { font-family: '굴림'; font-size: 22pt; line-height: 25pt; color: #000000; font-weight: bold; "
    "border-bottom-width:3; border-bottom-style:double; border-color:black;}",
    "  .total { font-family: '굴림'; font-size: 15pt; line-height: 20pt; color: #000000; font-weight: bold; "
    "}",
    "</style>",
    "</head>",
    "<body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'>",
    "<center>",
    "<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
    "  <tr>",
    "    <td align='center' colspan='4'>",
    "      <table border='0' cellspacing='0' cellpadding='0'>",
    "        <tr><td class='title'>&nbsp;PC별 사용현황&nbsp;</td></tr>",
    "      </table>",
    "    </td>",
    "  </tr>",
    "</table><br>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black' bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td width='10%' height='50' align='center'>PC명<br>(그룹명)</td>",
    "    <td width='10%' align='center'>사용자명</td>",
    "    <td width='25%' align='center'>저작사</td>",
    "    <td width='35%' align='center'>SW명</td>",
    "  </tr>",
    "</table>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='0'>",
    "\t<tr><td align='center' height='5' colspan='4'> </td></tr>",
    "</table>",
};

// Every piece goes through format(), so a literal % may stand here only where no s or d follows
// it, as in width='100%'.
const char* const kPcClose[] = {
    "<br>",
    "<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'  "
    "bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td height='40' align='center' class='total'>총 합계 : %d 개</td>",
    "  </tr>",
    "</table>",
    "</center>",
    "</body>",
    "</html>",
};

// The index page of a page written in parts: the page's head and title, a
// line per part linking it, and the page's closing total.
const char* const kPcIndexHead[] = {
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black' bgcolor='#E6E6FA'>",
    "  <tr>",
    "    <td width='50%' height='50' align='center'>PC 범위</td>",
    "    <td width='25%' align='center'>PC 수</td>",
    "    <td width='25%' align='center'>합 계</td>",
    "  </tr>",
    "</table>",
    "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
    "bordercolorlight='black'>",
};
// makePcUsagePages() picks these pieces by index, 0 to 4, so their order and number are fixed. The
// first %s of each cell is filled with "%", which turns width='50%s' into width='50%'.
const char* const kPcIndexLine[] = {
    "  <tr>",
    "    <td width='50%s' height='30' align='center'><a href='%s'>PC %d-%d</a></td>",
    "    <td width='25%s' align='center'>%d</td>",
    "    <td width='25%s' align='center'>%d 개</td>",
    "  </tr>",
};
// The pieces of kPcHead up to the title's table, which the index shares.
constexpr size_t kPcTitlePieces = 21;

// A file name as a relative link: its UTF-8 bytes, those other than letters,
// digits and - . _ ~ ( ) percent-encoded.
std::string linkTo(const std::string& cp949Name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that those above 0x7F give an index of 0 to 15 into kHex. A
  // space (0x20) becomes %20, and 가 (EA B0 80 in UTF-8) becomes %EA%B0%80. format() doesn't scan
  // its arguments, so these percent signs pass through it unchanged.
  for (unsigned char c : codepage::cp949ToUtf8(cp949Name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '(' || c == ')') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The page's closing with its total.
void pcClose(TextStream& stream, long long total) {
  std::string& out = stream.out();
  for (const std::string& piece : cp949<kPcClose>()) format(out, piece, {num(total)});
}

}  // namespace

// The programs of each PC of a range, in history order (SW_ID read as a
// number), gathered in one pass pair over the history: how many per PC,
// then where.
struct ReportPages::PcPrograms {
  // The range after clipping to the result's PCs, which can be narrower than the one asked for;
  // `from` holds end - begin + 1 offsets.
  int begin = 0, end = 0;
  std::vector<size_t> from;  // PC i's programs: programs[from[i - begin]] to programs[from[i - begin + 1]]
  std::vector<int> programs;
};

namespace {

// Calls `visit(user, sw)` with the USERINFO_ID and SW_ID cells of every
// history row, in order.
template <typename Fn>
void forEachInstallation(const MultiTable& history, Fn visit) {
  const int userColumn = history.findColumn("USERINFO_ID"), swColumn = history.findColumn("SW_ID");
  // SW_ID and USERINFO_ID are the first two cells of a row held as its
  // bytes (in the usual column order), read from them without cutting it.
  const bool leadingCells = swColumn == 0 && userColumn == 1;
  // A row "17\t3\tX" gives sw "17" and user "3"; without a second tab the user cell runs to the
  // end of the bytes. A row with no tab, or another column order, goes through the table's cells
  // instead. The callers turn both views into numbers at once and keep neither.
  WholeLines::forEachRowBytes(history, [&](int j, std::string_view bytes, char) {
    std::string_view sw, user;
    const size_t t1 = leadingCells ? bytes.find('\t') : std::string_view::npos;
    if (t1 != std::string_view::npos) {
      const size_t t2 = bytes.find('\t', t1 + 1);
      sw = bytes.substr(0, t1);
      user = bytes.substr(t1 + 1, t2 == std::string_view::npos ? std::string_view::npos : t2 - t1 - 1);
    } else {
      sw = cellOf(history, j, swColumn);
      user = cellOf(history, j, userColumn);
    }
    visit(user, sw);
  });
}

}  // namespace

// The page's writer for one result: the programs' names escaped once and
// the rows of a PC's later programs made once, for any number of ranges.
class ReportPages::PcWriter {
 public:
  // Keeps references to the result's tables, so `rst` must outlive the writer. The escaped names
  // and the STATUS "0" flag are worked out here for each program, whichever PCs are written later.
  explicit PcWriter(const RstFile& rst) : users_(rst.userInfo()), sw_(rst.swList()) {
    const int status = sw_.findColumn("STATUS"), company = sw_.findColumn("COMPANY"),
              product = sw_.findColumn("PRODUCT");
    groupName_ = users_.findColumn("GROUP_NAME");
    pcName_ = users_.findColumn("PC_NAME");
    userName_ = users_.findColumn("USER_NAME");
    statusColumn_ = status;
    programs_ = sw_.rowCount();
    companies_.resize(static_cast<size_t>(programs_));
    products_.resize(static_cast<size_t>(programs_));
    isPackage_.resize(static_cast<size_t>(programs_));
    for (int s = 0; s < programs_; ++s) {
      appendEscaped(companies_[static_cast<size_t>(s)], cellOf(sw_, s, company));
      appendEscaped(products_[static_cast<size_t>(s)], cellOf(sw_, s, product));
      isPackage_[static_cast<size_t>(s)] = cellOf(sw_, s, status) == "0";
    }
    // A SW_ID naming no program shows the table's text for a missing row.
    noRow_ = htmlEscape(cellOf(sw_, -1, company));
    laterRows_.resize(static_cast<size_t>(programs_));
  }

  // The blocks of the PCs `begin` to `end` - 1 (within `p`'s range); the sum
  // of their programs.
  long long blocks(TextStream& stream, const PcPrograms& p, int begin, int end) {
    static const std::string total =
        codepage::ko("    <td height='30' colspan='4' align='center'><b>합 계 : %d 개</b></td>");
    // `begin` and `end` are PC numbers of the whole result, not offsets into `p`; a range outside
    // p.begin to p.end would index past p.from. The working lists are members reused for each PC,
    // so one writer can't serve two threads at once.
    std::string& out = stream.out();
    long long sum = 0;
    for (int i = begin; i < end; ++i) {
      list_.clear();
      packagesListed_.clear();
      const size_t k = static_cast<size_t>(i - p.begin);
      for (size_t at = p.from[k]; at < p.from[k + 1]; ++at) {
        const int s = p.programs[at];
        // A program with STATUS "0" is listed once per PC however many rows it has, while others
        // are listed once per row: rows 5, 5, 7, 7 with only program 5 at "0" give 5, 7, 7 and a
        // count of 3. For an SW_ID outside the table, the text of the missing row decides.
        if (known(s) ? isPackage_[static_cast<size_t>(s)] != 0 : cellOf(sw_, s, statusColumn_) == "0") {
          if (!packagesListed_.insert(s).second) continue;
        }
        list_.push_back(s);
      }
      // A PC without programs gets no block at all and adds nothing to the sum.
      if (list_.empty()) continue;
      const std::string n = num(static_cast<long long>(list_.size()));
      out +=
          "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
          "bordercolorlight='black'>";
      out += "  <tr>";
      // The PC and user cells span all n program rows, so only the first row carries them; the
      // later rows have just the company and product cells. n must therefore equal the number of
      // rows written, which is why the list is complete before any output.
      format(out, "    <td width='10%s' align='center' height='30' rowspan='%d'>%s<br>(%s)</td>",
             {"%", n, htmlEscape(cellOf(users_, i, pcName_)), htmlEscape(cellOf(users_, i, groupName_))});
      format(out, "    <td width='10%s' align='center' rowspan='%d'>%s</td>",
             {"%", n, htmlEscape(cellOf(users_, i, userName_))});
      format(out, "    <td width='25%s' align='center'>%s</td>", {"%", companyOf(list_[0])});
      format(out, "    <td width='35%s' align='center'>%s</td>", {"%", productOf(list_[0])});
      out += "  </tr>";
      for (size_t j = 1; j < list_.size(); ++j) out += laterRowOf(list_[j]);
      out += "  <tr>";
      format(out, total, {n});
      out += "  </tr>";
      out += "</table>";
      out += "<table width='100%' cellspacing='0' cellpadding='0' border='0'>";
      out += "  <tr><td align='center' height='10'> </td></tr>";
      out += "</table>";
      sum += static_cast<long long>(list_.size());
      stream.spill();
    }
    return sum;
  }

 private:
  bool known(int s) const { return s >= 0 && s < programs_; }
  const std::string& companyOf(int s) const { return known(s) ? companies_[static_cast<size_t>(s)] : noRow_; }
  const std::string& productOf(int s) const { return known(s) ? products_[static_cast<size_t>(s)] : noRow_; }
  const std::string& laterRowOf(int s) {
    std::string& row = known(s) ? laterRows_[static_cast<size_t>(s)] : laterNoRow_;
    // An empty string means the row wasn't made yet; a finished row is never empty, as it starts
    // with the <tr>. The rows are made on first use, so a program that only ever comes first on
    // its PCs costs nothing here.
    if (row.empty()) {
      row += "  <tr>";
      format(row, "    <td align='center'>%s</td>", {companyOf(s)});
      format(row, "    <td align='center'>%s</td>", {productOf(s)});
      row += "  </tr>";
    }
    return row;
  }

  const MultiTable& users_;
  const MultiTable& sw_;
  int groupName_, pcName_, userName_, statusColumn_;
  int programs_;
  std::vector<std::string> companies_, products_, laterRows_;
  std::vector<char> isPackage_;
  std::string noRow_, laterNoRow_;
  std::vector<int> list_;
  std::unordered_set<int> packagesListed_;
};

namespace {

// 0 leaves the budget to pcSweeps(); any other value replaces it outright, including its lower
// limit.
size_t sweepBytesForTesting = 0;
const char* const kChanged = "the file changed while the pages were written";

}  // namespace

void ReportPages::setSweepBytesForTesting(size_t bytes) { sweepBytesForTesting = bytes; }

// The first pass over a history read in pieces: it counts the rows of each PC for pcSweeps() and
// pcPrograms(), and fills the group tally in the same go. Only the pointer to `history` is kept,
// and later pages read through it again, so it must outlive them.
bool ReportPages::readHistory(RstHistory& history) {
  error_.clear();
  history_ = &history;
  const int users = pcCount();
  const unsigned slots = history.slots();
  std::vector<int> of;
  const Round round = resultRound(rst_, of);
  tally_ = std::make_unique<GroupTally>(round, slots);
  // Each slot counts into its own vector, so the threads need no lock; the vectors are added up
  // after the pass.
  std::vector<std::vector<uint32_t>> counts(slots, std::vector<uint32_t>(static_cast<size_t>(users), 0));
  const bool read = history.pass(
      [&](unsigned slot, const MultiTable& rows) {
        std::vector<uint32_t>& mine = counts[slot];
        forEachInstallation(rows, [&](std::string_view user, std::string_view) {
          const long long u = AppUtil::toInt(user);
          // Every row of a known PC counts, repeated programs too, because pcPrograms() stores one
          // entry per row and PcWriter drops the repeats later.
          if (u >= 0 && u < users) ++mine[static_cast<size_t>(u)];
        });
        forEachResultInstall(rows, of, static_cast<size_t>(users),
                             [&](int pc, int program, std::string_view) { tally_->add(slot, pc, program); });
      },
      [](unsigned) {}, true);
  if (!read) {
    error_ = history.error();
    // Without the tally, groupCounts() doesn't report the part of the history that was read before
    // the failure.
    tally_.reset();
    return false;
  }
  rowsPerPc_.assign(static_cast<size_t>(users), 0);
  for (const std::vector<uint32_t>& mine : counts)
    for (size_t u = 0; u < mine.size(); ++u) rowsPerPc_[u] += mine[u];
  return true;
}

// Cuts the PCs into ranges whose programs fit a memory budget, each gathered by one call of
// pcPrograms(). A range grows in steps of `align` PCs from `begin`, so a part of that size never
// straddles two ranges. Without a history read in pieces, one range covers everything.
std::vector<std::pair<int, int>> ReportPages::pcSweeps(int begin, int end, int align) const {
  if (history_ == nullptr || begin >= end) return {{begin, end}};
  align = std::max(align, 1);
  // A quarter of the history's row bytes, but at least 1 MiB (1 << 20).
  const size_t budget = sweepBytesForTesting != 0
                            ? sweepBytesForTesting
                            : std::max<size_t>(static_cast<size_t>(history_->rowBytes() / 4), 1 << 20);
  std::vector<std::pair<int, int>> sweeps;
  for (int from = begin; from < end;) {
    size_t bytes = 0;
    int to = from;
    while (to < end) {
      const int next = static_cast<int>(std::min<long long>(static_cast<long long>(to) + align, end));
      size_t cost = 0;
      for (int i = to; i < next; ++i)
        cost += rowsPerPc_[static_cast<size_t>(i)] * sizeof(int) + 2 * sizeof(size_t);
      // The first step is taken whatever its cost, or a PC larger than the budget would stop the
      // loop from advancing. With a budget of 100, align 1, 4-byte int and 8-byte size_t, PCs of
      // 10 rows cost 10 * 4 + 16 = 56 each; a second would make 112, so each gets its own range.
      if (to > from && bytes + cost > budget) break;
      bytes += cost;
      to = next;
    }
    sweeps.emplace_back(from, to);
    from = to;
  }
  return sweeps;
}

bool ReportPages::pcPrograms(int begin, int end, PcPrograms& p) const {
  const int all = pcCount();
  // The PCs of the range, clipped to the result's.
  p.begin = std::clamp(begin, 0, all);
  p.end = std::clamp(end, p.begin, all);
  const size_t n = static_cast<size_t>(p.end - p.begin);
  p.from.assign(n + 1, 0);
  auto placeOf = [&p](std::string_view user) -> long long {
    const long long u = AppUtil::toInt(user);
    return u < p.begin || u >= p.end ? -1 : u - p.begin;
  };
  if (history_ == nullptr) {
    const MultiTable& history = rst_.history();
    forEachInstallation(history, [&](std::string_view user, std::string_view) {
      const long long k = placeOf(user);
      if (k >= 0) ++p.from[static_cast<size_t>(k) + 1];
    });
    // Running sums turn the counts, kept one place further on, into start offsets. Rows for PCs 2,
    // 0, 2 in a range of three give 0, 1, 0, 2 and then 0, 1, 1, 3: PC 0 has entry 0, PC 1 none,
    // PC 2 entries 1 and 2. `next` then moves through each PC's entries, keeping the history
    // order.
    for (size_t k = 0; k < n; ++k) p.from[k + 1] += p.from[k];
    p.programs.resize(p.from[n]);
    std::vector<size_t> next(p.from.begin(), p.from.end() - 1);
    forEachInstallation(history, [&](std::string_view user, std::string_view sw) {
      const long long k = placeOf(user);
      if (k >= 0) p.programs[next[static_cast<size_t>(k)]++] = AppUtil::toInt(sw);
    });
    return true;
  }
  // A history read in pieces: the rows per PC are known from the first
  // pass; each piece's rows of the range are placed in file order.
  for (size_t k = 0; k < n; ++k) p.from[k + 1] = p.from[k] + rowsPerPc_[static_cast<size_t>(p.begin) + k];
  p.programs.assign(p.from[n], 0);
  std::vector<size_t> next(p.from.begin(), p.from.end() - 1);
  // Rows are collected per slot first and placed by the second callback. That one changes `next`,
  // `programs` and `fits` without a lock, so it relies on the pass calling it for one piece at a
  // time, in file order.
  std::vector<std::vector<std::pair<uint32_t, int>>> found(history_->slots());
  bool fits = true;
  const bool read = history_->pass(
      [&](unsigned slot, const MultiTable& rows) {
        forEachInstallation(rows, [&](std::string_view user, std::string_view sw) {
          const long long k = placeOf(user);
          if (k >= 0) found[slot].emplace_back(static_cast<uint32_t>(k), AppUtil::toInt(sw));
        });
      },
      [&](unsigned slot) {
        for (const auto& [k, program] : found[slot]) {
          // Checked before the write, since one more row would land in the next PC's entries or
          // past the end.
          if (next[k] == p.from[k + 1]) {
            fits = false;  // more rows than the first pass counted
            break;
          }
          p.programs[next[k]++] = program;
        }
        found[slot].clear();
      },
      false);
  // (The error names the result, which the caller would otherwise take for
  // the pages' folder.)
  if (!read) {
    error_ = codepage::nativeToCp949(rst_.path()) + ": " + history_->error();
    return false;
  }
  // Also catches too few rows: a PC counted with 3 but found with 2 would otherwise keep a 0 in
  // its last place, which reads as program 0.
  for (size_t k = 0; k < n && fits; ++k) fits = next[k] == p.from[k + 1];
  if (!fits) {
    error_ = codepage::nativeToCp949(rst_.path()) + ": " + kChanged;
    return false;
  }
  return true;
}

bool ReportPages::pcUsageText(TextStream& stream, int firstPc, int pcs) const {
  const int all = pcCount();
  const int begin = std::clamp(firstPc, 0, all);
  // Added as long long, so a very large `pcs` means "to the last PC" instead of overflowing. With
  // 10 PCs, firstPc 8 and pcs 5 give PCs 8 and 9; a negative `pcs` gives none.
  const int end = static_cast<int>(std::clamp(static_cast<long long>(begin) + std::max(pcs, 0),
                                              static_cast<long long>(begin), static_cast<long long>(all)));
  PcWriter writer(rst_);
  appendAll(stream.out(), cp949<kPcHead>());
  long long grandTotal = 0;
  for (const auto& [from, to] : pcSweeps(begin, end, 1)) {
    PcPrograms p;
    // The head is already in the stream by now, so after a false the caller holds an unfinished
    // page.
    if (!pcPrograms(from, to, p)) return false;
    grandTotal += writer.blocks(stream, p, from, to);
  }
  pcClose(stream, grandTotal);
  return true;
}

long long ReportPages::pcRangeText(TextStream& stream, PcWriter& writer, const PcPrograms& p, int begin,
                                   int end) const {
  appendAll(stream.out(), cp949<kPcHead>());
  const long long grandTotal = writer.blocks(stream, p, begin, end);
  pcClose(stream, grandTotal);
  return grandTotal;
}

std::string ReportPages::makePcUsagePages(int partSize, std::vector<std::string>& parts) {
  parts.clear();
  const int all = pcCount();
  // Everything fits one page, or no part size was given: `parts` stays empty and there is no
  // index.
  if (partSize <= 0 || all <= partSize) return makePcUsagePage();
  // One pass pair over the history for as many parts as a pass gathers.
  PcWriter writer(rst_);
  struct Part {
    int begin, end;
    long long total;
  };
  std::vector<Part> written;
  for (const auto& [from, to] : pcSweeps(0, all, partSize)) {
    PcPrograms p;
    if (!pcPrograms(from, to, p)) {
      Logger::instance().write("REPORT CREATE FAIL : " + codepage::nativeToCp949(folder_) + " : " + error_);
      return "";
    }
    // With 250 PCs and parts of 100 in one sweep, this writes 0-100, 100-200 and 200-250, which
    // the index shows as PC 1-100, 101-200 and 201-250.
    for (int begin = from; begin < to; begin += partSize) {
      const int end = static_cast<int>(std::min<long long>(static_cast<long long>(begin) + partSize, to));
      long long total = 0;
      const std::string path = write(pcPartFileName(begin, end - begin), [&](TextStream& stream) {
        total = pcRangeText(stream, writer, p, begin, end);
        return true;
      });
      // The index is written last, so a failure here leaves no new index, while `parts` still
      // names the pages written so far.
      if (path.empty()) return "";
      parts.push_back(path);
      written.push_back({begin, end, total});
    }
  }
  return write(fileName(ReportPage::kPcUsage), [&](TextStream& stream) {
    std::string& out = stream.out();
    const std::vector<std::string>& head = cp949<kPcHead>();
    // The shared pieces end with the </table><br> that closes the title's frame; a piece added to
    // or taken from kPcHead before it must change kPcTitlePieces too.
    for (size_t k = 0; k < kPcTitlePieces && k < head.size(); ++k) out += head[k];
    appendAll(out, cp949<kPcIndexHead>());
    const std::vector<std::string>& line = cp949<kPcIndexLine>();
    long long grandTotal = 0;
    for (const Part& part : written) {
      const std::string first = num(part.begin + 1), last = num(part.end);
      out += line[0];
      // The link has to be built from the same begin and length as the part's file, or it would
      // point to another name.
      format(out, line[1], {"%", linkTo(pcPartFileName(part.begin, part.end - part.begin)), first, last});
      format(out, line[2], {"%", num(part.end - part.begin)});
      format(out, line[3], {"%", num(part.total)});
      out += line[4];
      grandTotal += part.total;
      stream.spill();
    }
    out += "</table>";
    for (const std::string& piece : cp949<kPcClose>()) format(out, piece, {num(grandTotal)});
    return true;
  });
}
