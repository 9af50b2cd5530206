/*
 * Keeps a block of lines in a table as one view into a shared buffer and hands them out without
 * building rows. keep() fills the pending fields and then sets linesKept_; forEachRowBytes() and
 * runs() read the pending lines only while that flag is set.
 */
#include "core/WholeLines.h"

#include <algorithm>
#include <cstdint>

#include "core/LineScan.h"

bool WholeLines::keep(MultiTable& table, const std::shared_ptr<std::string>& buffer, std::string_view lines,
                      char trail) {
  size_t rows = 0;
  // The trail fills one column: with 5 headers and a trail, each line must have 4 cells.
  const size_t width = table.header_.size() - (trail != 0 && !table.header_.empty() ? 1 : 0);
  if (table.expanded_ || !table.refs_.empty() || table.linesKept_.load() || trail == '\t' || trail == '\n' ||
      trail == '\r' || !linescan::plainLines(lines, width, MultiTable::kMaxText, rows) ||
      rows > static_cast<size_t>(INT32_MAX))
    return false;
  table.buffers_.push_back(buffer);
  table.pending_ = lines;
  table.pendingRows_ = rows;
  table.pendingTrail_ = trail;
  // Set last, with release, so that a thread seeing the flag by an acquire load also sees the
  // fields above.
  table.linesKept_.store(true, std::memory_order_release);
  return true;
}

void WholeLines::forEachRowBytes(
    const MultiTable& table, const std::function<void(int row, std::string_view bytes, char trail)>& visit) {
  if (!table.linesKept_.load(std::memory_order_acquire)) {
    for (int r = 0; r < table.rowCount(); ++r) {
      const MultiTable::Ref* ref = table.expanded_ ? nullptr : &table.refs_[static_cast<size_t>(r)];
      if (ref != nullptr && ref->lead < 0 && ref->size > 0)
        visit(r, std::string_view(ref->text, ref->size), static_cast<char>(ref->trail));
      else
        visit(r, std::string_view(), 0);
    }
    return;
  }
  int r = 0;
  linescan::eachLine(table.pending_, [&](std::string_view line) { visit(r++, line, table.pendingTrail_); });
}

std::vector<std::string_view> WholeLines::runs(const MultiTable& table, size_t parts, char& trail) {
  std::vector<std::string_view> runs;
  trail = table.pendingTrail_;
  if (!table.linesKept_.load(std::memory_order_acquire) || parts == 0) return runs;
  const std::string_view pending = table.pending_;
  // 100 bytes in 4 parts give a step of 26; the added 1 keeps the runs within `parts`.
  const size_t step = pending.size() / parts + 1;
  size_t start = 0;
  while (start < pending.size()) {
    size_t end = std::min(pending.size(), start + step);
    // To the end of the line the cut falls in.
    if (end < pending.size()) {
      // Searching from end - 1 keeps a cut just after an LF there, without taking in another line.
      const size_t lf = pending.find('\n', end - 1);
      end = lf == std::string_view::npos ? pending.size() : lf + 1;
    }
    runs.push_back(pending.substr(start, end - start));
    start = end;
  }
  return runs;
}

void WholeLines::forEachLineIn(std::string_view run,
                               const std::function<void(std::string_view bytes)>& visit) {
  linescan::eachLine(run, visit);
}
