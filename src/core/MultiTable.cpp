/*
 * Keeps table rows in a compact form for as long as it can: a Ref points at tab-joined cell text,
 * with an optional number before it (lead) and an optional one-byte cell after it (trail). The
 * text lies in chunks filled by store() or in buffers handed in by the caller, both held alive
 * through buffers_. Lines still waiting in pending_ become Refs in materialize(), which the row
 * methods call first. When a row does not fit the compact form, or row() is called, expand() turns
 * the whole table into string lists.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/AppUtil.h"
#include "core/DataTable.h"
#include "core/LineScan.h"
#include "core/Logger.h"
#include "platform/Platform.h"

namespace {

// Every byte as a one-byte text, for the one-byte trailing cells.
struct Bytes {
  char bytes[256];
  Bytes() {
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  }
};
// A trail is kept as a bare byte inside its Ref, so views of it point here instead. Each byte
// value has its own fixed address, which replaceCell() uses to recognise a trail cell.
const Bytes kBytes;

// How AppUtil::split cuts a line at tabs: the number of pieces (an empty piece
// counts as "-", a trailing empty piece is dropped), and whether the line is
// already its pieces joined by tabs (no empty piece, no tab at the end).
struct Shape {
  size_t cells = 0;
  bool plain = true;
};

// "a, tab, tab, b" gives 3 cells and is not plain, because of the empty middle piece. "a, tab, b,
// tab" gives 2 cells and is not plain either, because of the tab at the end. An empty line has 0
// cells.
Shape shapeOf(std::string_view line) {
  Shape shape;
  if (line.empty()) return shape;
  // Cells are short: one plain pass costs less than a search per cell.
  size_t start = 0;
  const char* p = line.data();
  for (size_t at = 0; at < line.size(); ++at) {
    if (p[at] != '\t') continue;
    if (at == start) shape.plain = false;
    ++shape.cells;
    start = at + 1;
  }
  if (start < line.size())
    ++shape.cells;
  else
    shape.plain = false;
  return shape;
}

// The pieces of `line` joined by tabs, as the table keeps them.
void normalise(std::string_view line, std::string& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t at = line.find('\t', start);
    if (at == std::string_view::npos) break;
    if (!out.empty()) out += '\t';
    if (at == start)
      out += '-';
    else
      out.append(line.substr(start, at - start));
    start = at + 1;
  }
  if (start < line.size()) {
    if (!out.empty()) out += '\t';
    out.append(line.substr(start));
  }
}

bool plainCell(std::string_view cell) { return !cell.empty() && cell.find('\t') == std::string_view::npos; }

// The tab that ends the cell starting at `p`, or `end`. Cells are short: a
// plain loop costs less than a library search started for each of them.
inline const char* cellEnd(const char* p, const char* end) {
  while (p != end && *p != '\t') ++p;
  return p;
}

// Accepts only a number that std::to_string() would write back in the same form, since a lead is
// kept as an int and its text is made again from it. "7" passes, but "007" would come back as "7"
// and is refused. At most 7 digits are read, so `v` cannot overflow.
bool canonicalNumber(std::string_view text, int& n) {
  if (text.empty() || text.size() > 7 || (text.size() > 1 && text[0] == '0')) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v >= MultiTable::kMaxLead) return false;
  n = v;
  return true;
}

}  // namespace

MultiTable::MultiTable(std::string name, std::string_view columns) {
  setName(std::move(name));
  setColumns(columns, "\t");
}

MultiTable::MultiTable(const MultiTable& other) : DataTable(other) { *this = other; }

MultiTable& MultiTable::operator=(const MultiTable& other) {
  if (this == &other) return *this;
  DataTable::operator=(other);
  header_ = other.header_;
  expanded_ = other.expanded_;
  refs_ = other.refs_;
  other.materialize();
  linesKept_.store(false);
  pending_ = {};
  pendingRows_ = 0;
  pendingTrail_ = 0;
  buffers_ = other.buffers_;
  numbers_.clear();
  rows_ = other.rows_;
  // The bytes are shared now: rows changed later go to chunks of their own.
  writable_.clear();
  chunk_ = nullptr;
  other.writable_.clear();
  other.chunk_ = nullptr;
  return *this;
}

void MultiTable::clear() {
  rows_.clear();
  refs_.clear();
  linesKept_.store(false);
  pending_ = {};
  pendingRows_ = 0;
  pendingTrail_ = 0;
  buffers_.clear();
  writable_.clear();
  numbers_.clear();
  chunk_ = nullptr;
  expanded_ = false;
  header_.clear();
}

void MultiTable::setColumns(std::string_view text, std::string_view separator) {
  AppUtil::split(text, separator, header_);
}

void MultiTable::reserveRows(size_t rows) {
  materialize();
  if (!expanded_) refs_.reserve(rows);
}

// A hint only, with no effect on the data. A row's text can be fetched ahead only once its Ref has
// been loaded, so `later` brings in the Ref of a row further on and `next` the text of a nearer
// one. Indexes out of range are ignored.
void MultiTable::prefetchRows(int next, int later) const {
  materialize();
#if defined(__GNUC__) || defined(__clang__)
  if (expanded_) return;
  if (next >= 0 && static_cast<size_t>(next) < refs_.size())
    __builtin_prefetch(refs_[static_cast<size_t>(next)].text);
  if (later >= 0 && static_cast<size_t>(later) < refs_.size())
    __builtin_prefetch(&refs_[static_cast<size_t>(later)]);
#else
  (void)next;
  (void)later;
#endif
}

// Makes sure the current chunk can take `size` more bytes without growing. Refs hold raw pointers
// into the chunks, so a chunk must never be appended to beyond its capacity: the string would move
// and leave those pointers dangling.
void MultiTable::makeRoom(size_t size) {
  if (chunk_ != nullptr && chunk_->capacity() - chunk_->size() >= size) return;
  // Chunks grow with the table, from a few rows' worth up to 1 MiB.
  size_t want = chunk_ == nullptr ? 1024 : std::min<size_t>(chunk_->capacity() * 2, 1 << 20);
  auto buffer = std::make_shared<std::string>();
  buffer->reserve(std::max(want, size));
  buffers_.push_back(buffer);
  chunk_ = buffer.get();
  // The capacity is recorded, not the present size, so text appended later is covered by the same
  // entry.
  writable_[chunk_->data()] = chunk_->capacity();
}

const char* MultiTable::store(std::string_view text) {
  makeRoom(text.size());
  const char* at = chunk_->data() + chunk_->size();
  chunk_->append(text);
  return at;
}

// Tells whether the bytes lie in a chunk that this table alone may change in place. upper_bound()
// finds the first chunk that starts after `text`, so the one before it is the only candidate, and
// the whole range has to fit inside it.
bool MultiTable::writable(const char* text, size_t size) const {
  auto it = writable_.upper_bound(text);
  if (it == writable_.begin()) return false;
  --it;
  return text >= it->first && text + size <= it->first + it->second;
}

// A lead of -1 means no number in front and a trail of 0 means no cell behind. The Ref only points
// at `text`, so those bytes must be kept alive through buffers_. False leaves `ref` as it was.
bool MultiTable::makeRef(std::string_view text, char trail, int lead, Ref& ref) {
  if (text.size() > kMaxText) return false;
  ref.text = text.data();
  ref.size = static_cast<uint32_t>(text.size());
  ref.trail = static_cast<unsigned char>(trail);
  ref.lead = lead;
  return true;
}

int MultiTable::add(const Ref& ref) {
  refs_.push_back(ref);
  return static_cast<int>(refs_.size()) - 1;
}

// The number texts are made on demand and kept: asking for 3 first adds "0", "1", "2" and "3". The
// lead must not be negative, since the cast would turn it into a huge index; callers test for that
// first.
std::string_view MultiTable::leadText(int lead) const {
  while (numbers_.size() <= static_cast<size_t>(lead)) numbers_.push_back(std::to_string(numbers_.size()));
  return numbers_[static_cast<size_t>(lead)];
}

size_t MultiTable::cellsOf(const Ref& ref) const {
  size_t n = ref.lead >= 0 ? 1 : 0;
  if (ref.size > 0) n += shapeOf(std::string_view(ref.text, ref.size)).cells;
  return n + (ref.trail != 0 ? 1 : 0);
}

void MultiTable::appendRef(const Ref& ref, std::string& out) const {
  bool any = false;
  if (ref.lead >= 0) {
    out += leadText(ref.lead);
    any = true;
  }
  if (ref.size > 0) {
    if (any) out += '\t';
    out.append(ref.text, ref.size);
    any = true;
  }
  if (ref.trail != 0) {
    if (any) out += '\t';
    out += static_cast<char>(ref.trail);
  }
}

// Goes from the compact form to string lists for the whole table, and adding or editing rows does
// not lead back. Although const, it may end the life of the bytes behind views given out earlier
// by findCell(), rowCells() or rowBytes().
void MultiTable::expand() const {
  materialize();
  if (expanded_) return;
  std::string text;
  for (const Ref& ref : refs_) {
    StringList& cells = rows_.emplace_back();
    if (ref.lead >= 0) cells.emplace_back(leadText(ref.lead));
    if (ref.size > 0) {
      std::string_view t(ref.text, ref.size);
      size_t start = 0;
      for (;;) {
        const size_t at = t.find('\t', start);
        if (at == std::string_view::npos) break;
        cells.emplace_back(t.substr(start, at - start));
        start = at + 1;
      }
      cells.emplace_back(t.substr(start));
    }
    if (ref.trail != 0) cells.emplace_back(1, static_cast<char>(ref.trail));
  }
  // The buffers may go only now, since the Refs pointed into them until each cell had been copied.
  // The swap also gives back the vector's memory, which clear() would keep.
  std::vector<Ref>().swap(refs_);
  buffers_.clear();
  writable_.clear();
  chunk_ = nullptr;
  expanded_ = true;
}

int MultiTable::addRow(const StringList& cells) {
  materialize();
  if (cells.size() != header_.size()) {
    Logger::instance().write("MULTI TABLE ADD FALSE : SrcArr Size Error");
    return -1;
  }
  if (!expanded_) {
    bool plain = true;
    size_t size = 0;
    for (const std::string& c : cells) {
      plain = plain && plainCell(c);
      size += c.size() + 1;
    }
    if (plain && size <= kMaxText) {
      static thread_local std::string text;
      text.clear();
      for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) text += '\t';
        text += cells[i];
      }
      Ref ref;
      makeRef(std::string_view(store(text), text.size()), 0, -1, ref);
      return add(ref);
    }
    // Cells the compact rows cannot hold as they are (empty ones, tabs).
    expand();
  }
  rows_.push_back(cells);
  return static_cast<int>(rows_.size()) - 1;
}

int MultiTable::addCells(std::initializer_list<std::string_view> cells) {
  materialize();
  // The length of the joined row: one tab fewer than there are cells, plus the cells. "a", "bc"
  // and "d" make 2 + 4 = 6.
  size_t size = cells.size() > 0 ? cells.size() - 1 : 0;
  bool plain = !expanded_ && cells.size() == header_.size() && cells.size() > 0;
  for (std::string_view c : cells) {
    plain = plain && !c.empty();
    size += c.size();
  }
  if (plain && size <= kMaxText) {
    // Room for the whole row is made before its address is taken. Otherwise a new chunk could
    // begin between two cells and the row would not be one run of bytes.
    makeRoom(size);
    const char* at = chunk_->data() + chunk_->size();
    bool first = true;
    for (std::string_view c : cells) {
      if (!first) chunk_->push_back('\t');
      chunk_->append(c);
      first = false;
    }
    Ref ref;
    makeRef(std::string_view(at, size), 0, -1, ref);
    return add(ref);
  }
  // Whatever cannot be stored directly is joined and goes the way of a text line: "a", "" and "b"
  // end up as "a", "-" and "b", and a wrong number of cells is logged and gives -1.
  std::string line;
  bool first = true;
  for (std::string_view c : cells) {
    if (!first) line += '\t';
    line.append(c);
    first = false;
  }
  return addRowText(line, "\t");
}

// Gives 1 when `ref` was made, 0 when the number of cells is wrong (logged, the row is refused),
// and -1 when the line is too long for a Ref, in which case addRowText() expands the table and
// stores it there.
int MultiTable::refOfText(std::string_view line, Ref& ref) {
  const Shape shape = shapeOf(line);
  if (shape.cells != header_.size()) {
    Logger::instance().write("MULTI TABLE ADD FALSE : " + Logger::excerpt(line));
    return 0;
  }
  if (line.size() > kMaxText) return -1;
  if (shape.plain) {
    makeRef(std::string_view(store(line), line.size()), 0, -1, ref);
  } else {
    std::string text;
    normalise(line, text);
    makeRef(std::string_view(store(text), text.size()), 0, -1, ref);
  }
  return 1;
}

bool MultiTable::cellsOfText(std::string_view line, std::string_view separator, StringList& cells) const {
  cells.reserve(header_.size());
  AppUtil::split(line, separator, cells);
  if (cells.size() == header_.size()) return true;
  Logger::instance().write("MULTI TABLE ADD FALSE : " + Logger::excerpt(line));
  return false;
}

int MultiTable::addRowText(std::string_view line, std::string_view separator) {
  materialize();
  if (!expanded_ && separator == "\t") {
    Ref ref;
    const int made = refOfText(line, ref);
    if (made == 0) return -1;
    if (made == 1) return add(ref);
  }
  // Cells cut at another separator may contain tabs, which the compact form could not tell from
  // its own, so one such row expands the table. This happens before the cells are counted, hence
  // even for a line that is then refused.
  expand();
  StringList cells;
  if (!cellsOfText(line, separator, cells)) return -1;
  rows_.push_back(std::move(cells));
  return static_cast<int>(rows_.size()) - 1;
}

// Stores a line without copying it when it is plain and fits: the row points straight into
// `buffer`, so `line` must lie inside it and the buffer must not be changed afterwards. With 3
// columns, "a, tab, b" and a trail of 'Y' count as 2 + 1 cells. Other lines are copied through
// addRowText().
int MultiTable::addBufferLine(const std::shared_ptr<std::string>& buffer, std::string_view line, char trail) {
  materialize();
  if (!expanded_ && trail != '\t' && line.size() <= kMaxText) {
    const Shape shape = shapeOf(line);
    if (shape.plain && !line.empty() && shape.cells + (trail != 0 ? 1 : 0) == header_.size()) {
      // Comparing with the last entry keeps a run of lines from one buffer from adding it again
      // for each line. The buffer is not entered in writable_, so a later edit of its rows writes
      // elsewhere.
      if (buffers_.empty() || buffers_.back() != buffer) buffers_.push_back(buffer);
      Ref ref;
      makeRef(line, trail, -1, ref);
      return add(ref);
    }
  }
  if (trail == 0) return addRowText(line, "\t");
  std::string full(line);
  full += '\t';
  full += trail;
  return addRowText(full, "\t");
}

// The line is not scanned: `cellCount` is taken at its word and must be the true number of
// tab-separated cells. A result of -1 is not logged and adds nothing, and an expanded table gives
// it too, so the caller needs another way to add the row.
int MultiTable::addBufferCells(const std::shared_ptr<std::string>& buffer, std::string_view line,
                               size_t cellCount) {
  materialize();
  if (expanded_ || line.empty() || line.size() > kMaxText || cellCount != header_.size()) return -1;
  if (buffers_.empty() || buffers_.back() != buffer) buffers_.push_back(buffer);
  Ref ref;
  makeRef(line, 0, -1, ref);
  return add(ref);
}

void MultiTable::materialize() const {
  // The acquire here pairs with the release at the end: a thread that reads false also sees the
  // finished refs_. Once the lines are cut, this check costs no lock.
  if (!linesKept_.load(std::memory_order_acquire)) return;
  static std::mutex cutting;
  std::lock_guard<std::mutex> hold(cutting);
  // Looked at again under the lock, because another thread may have cut the lines while this one
  // waited. The mutex is static and so shared by all tables.
  if (!linesKept_.load(std::memory_order_relaxed)) return;
  std::vector<Ref> made;
  made.reserve(pendingRows_);
  linescan::eachLine(pending_, [&](std::string_view line) {
    Ref ref;
    ref.text = line.data();
    ref.size = static_cast<uint32_t>(line.size());
    ref.trail = static_cast<unsigned char>(pendingTrail_);
    ref.lead = -1;
    made.push_back(ref);
  });
  refs_ = std::move(made);
  // (The lines stay where they are for a reader still going through them.)
  linesKept_.store(false, std::memory_order_release);
}

// Gives a row only when it is one run of bytes. A lead or trail lies outside the text, so such
// rows give an empty view, as do a bad index and an expanded table.
std::string_view MultiTable::rowBytes(int rowIndex) const {
  materialize();
  if (expanded_ || rowIndex < 0 || static_cast<size_t>(rowIndex) >= refs_.size()) return {};
  const Ref& ref = refs_[static_cast<size_t>(rowIndex)];
  if (ref.lead >= 0 || ref.trail != 0) return {};
  return std::string_view(ref.text, ref.size);
}

bool MultiTable::rowParts(int rowIndex, int& lead, std::string_view& text, char& trail) const {
  materialize();
  if (expanded_ || rowIndex < 0 || static_cast<size_t>(rowIndex) >= refs_.size()) return false;
  const Ref& ref = refs_[static_cast<size_t>(rowIndex)];
  if (ref.lead < 0 || ref.size == 0) return false;
  lead = ref.lead;
  text = std::string_view(ref.text, ref.size);
  trail = static_cast<char>(ref.trail);
  return true;
}

void MultiTable::share(const MultiTable& source) {
  // The source's bytes are shared from now on: it changes none of them in
  // place any more.
  if (shared_ == &source && sharedBuffers_ == source.buffers_.size()) return;
  // The pointers are copied, not the bytes, so rows here may point into the source's text even
  // after the source lets go of it.
  buffers_.insert(buffers_.end(), source.buffers_.begin(), source.buffers_.end());
  shared_ = &source;
  sharedBuffers_ = source.buffers_.size();
  source.writable_.clear();
  source.chunk_ = nullptr;
}

// Fetching a single row expands the entire table, in the const form below as well. findCell(),
// rowCells() and appendRowText() read without that cost. The index is tested first, so a bad one
// leaves the compact form alone.
StringList* MultiTable::row(int index) {
  materialize();
  if (index < 0 || index >= rowCount()) return nullptr;
  expand();
  return &rows_[static_cast<size_t>(index)];
}

const StringList* MultiTable::row(int index) const {
  materialize();
  if (index < 0 || index >= rowCount()) return nullptr;
  expand();
  return &rows_[static_cast<size_t>(index)];
}

bool MultiTable::findCell(int rowIndex, int column, std::string_view& out) const {
  materialize();
  if (rowIndex < 0 || rowIndex >= rowCount() || column < 0) return false;
  if (expanded_) {
    const StringList& r = rows_[static_cast<size_t>(rowIndex)];
    if (static_cast<size_t>(column) >= r.size()) return false;
    out = r[static_cast<size_t>(column)];
    return true;
  }
  const Ref& ref = refs_[static_cast<size_t>(rowIndex)];
  // `column` is counted down past each cell. With lead 12, text "a, tab, b" and trail 'Y', column
  // 3 becomes 2 after the lead, 1 after "a" and 0 after "b", and so meets the trail.
  if (ref.lead >= 0) {
    if (column == 0) {
      out = leadText(ref.lead);
      return true;
    }
    --column;
  }
  if (ref.size > 0) {
    const char* p = ref.text;
    const char* end = ref.text + ref.size;
    for (;;) {
      const char* tab = cellEnd(p, end);
      if (column == 0) {
        out = std::string_view(p, static_cast<size_t>(tab - p));
        return true;
      }
      --column;
      if (tab == end) break;
      p = tab + 1;
    }
  }
  if (ref.trail != 0 && column == 0) {
    out = std::string_view(&kBytes.bytes[ref.trail], 1);
    return true;
  }
  return false;
}

bool MultiTable::replaceCell(int rowIndex, int column, std::string value) {
  materialize();
  if (rowIndex < 0 || rowIndex >= rowCount() || column < 0) return false;
  if (!expanded_) {
    Ref& ref = refs_[static_cast<size_t>(rowIndex)];
    std::string_view old;
    if (!findCell(rowIndex, column, old)) return false;
    if (plainCell(value)) {
      int n;
      if (ref.lead >= 0 && column == 0 && canonicalNumber(value, n)) {
        ref.lead = n;
        return true;
      }
      // The address of the old cell tells where it lives: in kBytes for a trail, within the row's
      // text for a text cell. A new trail of one byte goes into the Ref itself; zero is excluded
      // because it means no trail.
      const bool isTrail = ref.trail != 0 && old.data() == &kBytes.bytes[ref.trail];
      if (isTrail && value.size() == 1 && value[0] != 0) {
        ref.trail = static_cast<unsigned char>(value[0]);
        return true;
      }
      const bool inText = ref.size > 0 && old.data() >= ref.text && old.data() < ref.text + ref.size;
      if (inText && old.size() >= value.size() && writable(ref.text, ref.size)) {
        // The row's own bytes: the cell is written where it stands and the
        // rest of the row moves up behind it when the cell gets shorter.
        char* at = const_cast<char*>(old.data());
        const char* rowEnd = ref.text + ref.size;
        const char* after = old.data() + old.size();
        std::memcpy(at, value.data(), value.size());
        // Putting "xy" for "cdef" in "ab, tab, cdef, tab, g" moves the last 2 bytes up and takes
        // the size from 9 to 7. The ranges can overlap, hence memmove.
        if (value.size() < old.size()) {
          std::memmove(at + value.size(), after, static_cast<size_t>(rowEnd - after));
          ref.size = static_cast<uint32_t>(ref.size - (old.size() - value.size()));
        }
        return true;
      }
      // The row's text made again with the new cell, lead and trail folded
      // in where the new cell is one of them.
      static thread_local std::vector<std::string_view> parts;
      rowCells(rowIndex, parts);
      std::string text;
      const int cellCount = static_cast<int>(parts.size());
      for (int c = 0; c < cellCount; ++c) {
        if (c > 0) text += '\t';
        if (c == column)
          text += value;
        else
          text.append(parts[static_cast<size_t>(c)]);
      }
      if (text.size() <= kMaxText) {
        // The row is now text only, with lead -1 and trail 0, as both were folded in. Its former
        // bytes stay in their chunk, unused.
        makeRef(std::string_view(store(text), text.size()), 0, -1, ref);
        return true;
      }
    }
    // A cell the compact rows cannot hold as it is (empty, with a tab).
    expand();
  }
  StringList& r = rows_[static_cast<size_t>(rowIndex)];
  if (static_cast<size_t>(column) >= r.size()) return false;
  r[static_cast<size_t>(column)] = std::move(value);
  return true;
}

// The views point into the row's text, the number cache, kBytes or the expanded strings, so they
// should be used before the table changes. A bad index leaves `out` empty.
void MultiTable::rowCells(int rowIndex, std::vector<std::string_view>& out) const {
  materialize();
  out.clear();
  if (rowIndex < 0 || rowIndex >= rowCount()) return;
  if (expanded_) {
    for (const std::string& c : rows_[static_cast<size_t>(rowIndex)]) out.emplace_back(c);
    return;
  }
  const Ref& ref = refs_[static_cast<size_t>(rowIndex)];
  if (ref.lead >= 0) out.push_back(leadText(ref.lead));
  if (ref.size > 0) {
    const char* p = ref.text;
    const char* end = ref.text + ref.size;
    for (;;) {
      const char* tab = cellEnd(p, end);
      out.emplace_back(p, static_cast<size_t>(tab - p));
      if (tab == end) break;
      p = tab + 1;
    }
  }
  if (ref.trail != 0) out.emplace_back(&kBytes.bytes[ref.trail], 1);
}

void MultiTable::appendRowText(int rowIndex, std::string& out) const {
  materialize();
  if (rowIndex < 0 || rowIndex >= rowCount()) return;
  if (expanded_) {
    DataTable::appendRowText(rowIndex, out);
    return;
  }
  appendRef(refs_[static_cast<size_t>(rowIndex)], out);
}
