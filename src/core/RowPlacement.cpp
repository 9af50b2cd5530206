/*
 * Appends blank rows in the constructor and fills them by index afterwards, as references into the
 * source's bytes or from text. Because the table grows once, up front, set() writes a single
 * existing element and never resizes, which is what lets several threads call it. setText() may
 * turn the whole table into expanded rows, so it has to wait for them.
 */
#include "core/RowPlacement.h"

#include <cstdint>
#include <utility>

RowPlacement::RowPlacement(MultiTable& table, size_t count, const MultiTable& source, size_t cellCount,
                           char trail)
    : table_(table) {
  table.materialize();
  first_ = table.rowCount();
  if (table.expanded_)
    table.rows_.resize(table.rows_.size() + count);
  else
    table.refs_.resize(table.refs_.size() + count, MultiTable::Ref{nullptr, 0, 0, -1});
  if (!table.expanded_ && !source.expanded_ && trail != '\t' &&
      cellCount + 1 + (trail != 0 ? 1 : 0) == table.header_.size()) {
    // Reached only when number, cells and trail fill the header exactly: 5 cells with a trail need
    // 7 columns.
    table.share(source);
    source_ = &source;
    trail_ = trail;
  }
}

bool RowPlacement::set(int row, int lead, std::string_view cells) const {
  if (source_ == nullptr || row < 0 || static_cast<size_t>(row) >= table_.refs_.size() || lead < 0 ||
      lead >= MultiTable::kMaxLead || cells.empty() || cells.size() > MultiTable::kMaxText ||
      !source_->holds(cells))
    return false;
  MultiTable::Ref& ref = table_.refs_[static_cast<size_t>(row)];
  ref.text = cells.data();
  ref.size = static_cast<uint32_t>(cells.size());
  ref.trail = static_cast<unsigned char>(trail_);
  ref.lead = lead;
  return true;
}

bool RowPlacement::setText(int row, std::string_view line) {
  MultiTable& t = table_;
  t.materialize();
  if (row < 0 || row >= t.rowCount()) return false;
  if (!t.expanded_) {
    MultiTable::Ref ref;
    // 0 refuses the line, 1 means the reference holds it, and other answers need expanded rows.
    const int made = t.refOfText(line, ref);
    if (made == 0) return false;
    if (made == 1) {
      t.refs_[static_cast<size_t>(row)] = ref;
      return true;
    }
    t.expand();
  }
  StringList cells;
  if (!t.cellsOfText(line, "\t", cells)) return false;
  t.rows_[static_cast<size_t>(row)] = std::move(cells);
  return true;
}
