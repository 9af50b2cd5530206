#include "result/RstHistory.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "result/RstFile.h"

namespace {

constexpr size_t kHistory = 4;  // the history's place in sections()

// Adds the lines of `piece` to `table` as the loader adds a section's lines.
void addRows(const sectioned::LinePieces::Piece& piece, MultiTable& table) {
  const std::string_view all(*piece.buffer);
  const size_t start = static_cast<size_t>(piece.lines.data() - all.data());
  // The empty line after the piece's lines ends the section.
  table.setSectionStart(static_cast<int64_t>(start));
  table.setSectionEnd(static_cast<int64_t>(start + piece.lines.size() + 1));
  sectioned::addSectionRows(piece.buffer, table, "RST", &RstFile::storedRowSuffixes(), kHistory);
}

}  // namespace

bool RstHistory::open(const RstFile& rst) {
  const MultiTable& history = rst.history();
  name_ = history.name();
  columns_.clear();
  for (const std::string& h : history.header()) {
    if (!columns_.empty()) columns_ += '\t';
    columns_ += h;
  }
  const int64_t from = history.sectionStart(), end = history.sectionEnd();
  // The rows end where the end marker's line begins: after the last LF
  // before the section's end (the loader's rule).
  platform::RandomAccessFile file;
  int err = 0;
  int64_t to = from;
  if (from >= 0 && end > from && datainput::openDataFile(rst.path(), file, err)) {
    std::string tail;
    for (int64_t window = 4096;; window *= 2) {
      const int64_t lo = std::max(from, end - window);
      tail.resize(static_cast<size_t>(end - lo));
      if (!file.readAt(static_cast<uint64_t>(lo), tail.data(), tail.size())) break;
      size_t e = tail.size();
      if (e > 0 && tail[e - 1] == '\n') --e;
      const size_t lf = e > 0 ? tail.rfind('\n', e - 1) : std::string::npos;
      if (lf != std::string::npos) {
        to = lo + static_cast<int64_t>(lf) + 1;
        break;
      }
      if (lo == from) break;  // no row at all
    }
  }
  if (pieces_.open(rst.path(), from, to, end)) return true;
  logFailure();
  return false;
}

void RstHistory::logFailure() const { Logger::instance().write("RST FILE OPEN FAIL : " + error()); }

bool RstHistory::pass(const std::function<void(unsigned slot, const MultiTable& rows)>& work,
                      const std::function<void(unsigned slot)>& done, bool log) {
  const unsigned slots = pieces_.slots();
  std::vector<sectioned::LinePieces::Piece> kept(slots);
  std::vector<size_t> held(slots, 0);
  const bool read = pieces_.pass(
      [&](unsigned slot, const sectioned::LinePieces::Piece& piece) {
        std::unique_ptr<MultiTable> rows = std::make_unique<MultiTable>(name_, columns_);
        {
          LogHold hold;
          addRows(piece, *rows);
          held[slot] = hold.held();
        }
        // The piece is read again, in order, to log what it refused.
        kept[slot] = log && held[slot] > 0 ? piece : sectioned::LinePieces::Piece();
        work(slot, *rows);
      },
      [&](unsigned slot) {
        if (kept[slot].buffer) {
          std::unique_ptr<MultiTable> again = std::make_unique<MultiTable>(name_, columns_);
          addRows(kept[slot], *again);
          kept[slot] = sectioned::LinePieces::Piece();
        }
        done(slot);
      });
  if (!read) logFailure();
  return read;
}
