/*
 * Checks that tab-separated lines already have the exact shape a table keeps, and counts them.
 * Each block of up to 64 bytes becomes three bit masks, for tabs, LFs and CRs, and shifted copies
 * of these compare every byte with the one before it. plainLines() cuts large input at line ends
 * and gives each piece to plainOneRun(), which picks the build of plainRun() that suits the
 * processor. The row count has meaning only when the result is true.
 */
#include "core/LineScan.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace linescan {

bool hasBitCount() {
#if defined(QUORVANTA_BIT_COUNT_CHOSEN)
  // A local static is set up once even when several threads arrive together, so the workers of
  // plainLines() may all ask.
  static const bool has = __builtin_cpu_supports("popcnt");
  return has;
#else
  return true;
#endif
}

namespace {

// plainLines() over one run of lines. Sixty-four bytes at a time where the
// processor has SSE2.
template <bool kHardware>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
plainRun(std::string_view lines, size_t width, size_t maxSize, size_t& rows) {
  rows = 0;
  // Rows are judged when their LF is met, so a last line without one would go unchecked.
  if (width == 0 || lines.empty() || lines.back() != '\n') return false;
  const char* const base = lines.data();
  const size_t n = lines.size();
  const uint64_t wantTabs = width - 1;
  uint64_t bad = 0;
  // The previous byte's kind, for the first byte of a block.
  uint64_t lfBefore = 1, tabBefore = 0, crBefore = 0;
  uint64_t tabsInLine = 0;
  size_t lineStart = 0;
  auto block = [&](size_t at, uint64_t tabs, uint64_t lfs, uint64_t crs, unsigned size) {
    // Bit k now tells what byte k - 1 was; bit 0 comes from the block before.
    const uint64_t prevLf = (lfs << 1) | lfBefore, prevTab = (tabs << 1) | tabBefore,
                   prevCr = (crs << 1) | crBefore;
    // Shifting by 64 is undefined, so a full block is handled apart. In a short block the mask
    // keeps the ones that ~lfs has past the end from counting as bytes.
    const uint64_t valid = size == 64 ? ~0ull : ((1ull << size) - 1);
    bad |= (tabs & (prevLf | prevTab)) |  // a cell empty at the start or between tabs
           ((lfs | crs) & prevTab) |      // a cell empty at the end
           ((lfs | crs) & prevLf) |       // an empty line
           (prevCr & ~lfs & valid) |      // a CR not right before the LF
           (crs & prevCr);
    lfBefore = (lfs >> (size - 1)) & 1;
    tabBefore = (tabs >> (size - 1)) & 1;
    crBefore = (crs >> (size - 1)) & 1;
    uint64_t rest = lfs;
    uint64_t done = 0;  // the bits of the block already counted
    while (rest != 0) {
      const unsigned bit = static_cast<unsigned>(std::countr_zero(rest));
      // Bits 0 to `bit`: a LF at bit 3 gives 15. Taking away `done` leaves just the tabs of this
      // line.
      const uint64_t upTo = bit == 63 ? ~0ull : ((2ull << bit) - 1);
      tabsInLine += bitCount<kHardware>(tabs & upTo & ~done);
      if (tabsInLine != wantTabs) bad |= 1;
      const size_t end = at + bit;
      // The row's text is the line without its CR, when it has one.
      if (end - lineStart - ((prevCr >> bit) & 1) > maxSize) bad |= 1;
      lineStart = end + 1;
      tabsInLine = 0;
      ++rows;
      done = upTo;
      rest &= rest - 1;
    }
    // Tabs after the last LF belong to a line that goes on in the next block, so they are carried
    // over.
    tabsInLine += bitCount<kHardware>(tabs & ~done & valid);
  };
  constexpr char kWanted[] = {'\t', '\n', '\r'};
  uint64_t masks[3];
  size_t at = 0;
#if defined(__SSE2__)
  for (; at + 64 <= n && bad == 0; at += 64) {
    masksOf(base + at, kWanted, masks);
    block(at, masks[0], masks[1], masks[2], 64);
  }
#endif
  for (; at < n && bad == 0; at += 64) {
    const unsigned size = static_cast<unsigned>(std::min<size_t>(64, n - at));
    masksOf(base + at, size, kWanted, masks);
    block(at, masks[0], masks[1], masks[2], size);
  }
  return bad == 0;
}

#if defined(QUORVANTA_BIT_COUNT_CHOSEN)
// plainRun() is forced inline so that its body is built with the bit count instruction here. Call
// this only after hasBitCount() has said yes.
QUORVANTA_WITH_BIT_COUNT bool plainRunCountingBits(std::string_view lines, size_t width, size_t maxSize,
                                                   size_t& rows) {
  return plainRun<true>(lines, width, maxSize, rows);
}
#endif

bool plainOneRun(std::string_view lines, size_t width, size_t maxSize, size_t& rows) {
#if defined(QUORVANTA_BIT_COUNT_CHOSEN)
  if (hasBitCount()) return plainRunCountingBits(lines, width, maxSize, rows);
#endif
  return plainRun<false>(lines, width, maxSize, rows);
}

}  // namespace

bool plainLines(std::string_view lines, size_t width, size_t maxSize, size_t& rows) {
  constexpr size_t kRunBytes = size_t{16} << 20;
  // One thread more for each full 16 MiB, up to 8 and the usable processors: 40 MiB allows three,
  // and less than 16 MiB stays on the calling thread.
  const size_t threads = std::min<size_t>({8, platform::usableProcessors(), lines.size() / kRunBytes + 1});
  if (threads < 2) return plainOneRun(lines, width, maxSize, rows);
  std::vector<std::string_view> runs;
  const size_t step = lines.size() / threads + 1;
  for (size_t start = 0; start < lines.size();) {
    size_t end = std::min(lines.size(), start + step);
    if (end < lines.size()) {
      // Searching from the last byte of the piece lets a LF already there end it; otherwise the
      // piece grows to the next LF, so no line is split between threads.
      const size_t lf = lines.find('\n', end - 1);
      end = lf == std::string_view::npos ? lines.size() : lf + 1;
    }
    runs.push_back(lines.substr(start, end - start));
    start = end;
  }
  std::vector<size_t> counts(runs.size(), 0);
  // One char per run, not vector<bool>, whose packed bits would make threads write to the same
  // memory.
  std::vector<char> plain(runs.size(), 0);
  std::vector<std::thread> others;
  for (size_t k = 1; k < runs.size(); ++k)
    others.emplace_back([&, k] { plain[k] = plainOneRun(runs[k], width, maxSize, counts[k]) ? 1 : 0; });
  plain[0] = plainOneRun(runs[0], width, maxSize, counts[0]) ? 1 : 0;
  // Every thread is joined before the results are read and before the early return below, since
  // destroying a joinable thread ends the program.
  for (std::thread& t : others) t.join();
  rows = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (plain[k] == 0) return false;
    rows += counts[k];
  }
  return true;
}

}  // namespace linescan
