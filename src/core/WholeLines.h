// A large section's lines kept whole in a table: held as the bytes they are
// and cut into rows only when a row is first asked for, while the loader
// and the readers that go through every row in order (result building, the
// usage-per-PC page) read them without that.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataTable.h"

class WholeLines {
 public:
  // Adds the lines of `lines` (each ended by LF or CR LF, the last one too),
  // which lie inside `buffer`, as rows of `table`, when every one of them is
  // its cells joined by tabs, none empty, as many as the header has (one
  // fewer with a `trail`), without any other CR: what
  // table.addBufferLine(buffer, line, trail) would add for each. False
  // (nothing added; the caller adds the lines one by one) for any other
  // line, and unless the table is empty and not yet turned into cell lists.
  static bool keep(MultiTable& table, const std::shared_ptr<std::string>& buffer, std::string_view lines,
                   char trail = 0);
  // Calls `visit(row, bytes, trail)` for every row of `table` in row order,
  // without cutting lines kept whole into rows: `bytes` are the row's cells
  // joined by tabs but for a trailing one-byte cell `trail` kept beside them
  // (0: none), for a row held so; empty for any other row.
  static void forEachRowBytes(const MultiTable& table,
                              const std::function<void(int row, std::string_view bytes, char trail)>& visit);
  // The lines of `table` kept whole and not yet cut into rows, as at most
  // `parts` runs of whole lines, in order, for reading them on several
  // threads at once with forEachLineIn(); `trail` is the one-byte cell kept
  // beside each. Empty when the rows are held otherwise. Valid until the
  // table next changes.
  static std::vector<std::string_view> runs(const MultiTable& table, size_t parts, char& trail);
  // Calls `visit(bytes)` for each line of a run from runs(), without its
  // line end.
  static void forEachLineIn(std::string_view run, const std::function<void(std::string_view bytes)>& visit);
};
