// Named tables of text cells: one per section of a data file. Cells are read
// by row index and column name; a missing column or row never fails but
// answers an error text.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/StringList.h"

class DataTable {
 public:
  virtual ~DataTable() = default;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Where the section's marker lines were found or written: the byte place
  // after the line in a file, or the line's index among a master list's
  // lines; -1 when none was.
  int64_t sectionStart() const { return sectionStart_; }
  void setSectionStart(int64_t n) { sectionStart_ = n; }
  int64_t sectionEnd() const { return sectionEnd_; }
  void setSectionEnd(int64_t n) { sectionEnd_ = n; }

  virtual void clear() = 0;
  // The header becomes the pieces of `text` cut at `separator`.
  virtual void setColumns(std::string_view text, std::string_view separator) = 0;
  virtual int rowCount() const = 0;
  // Index of the first header entry equal to `columnName`, or -1.
  virtual int findColumn(std::string_view columnName) const = 0;
  // Index of the new row, or -1 when the width is wrong (logged).
  virtual int addRow(const StringList& cells) = 0;
  virtual int addRowText(std::string_view line, std::string_view separator) = 0;
  virtual bool removeRow(int index) = 0;
  // The row itself (callers may change its cells), or nullptr.
  virtual StringList* row(int index) = 0;
  virtual const StringList* row(int index) const = 0;

  virtual const StringList& header() const = 0;

  // The cell's text; "ERROR : Out Of Bounds Index" for a column the header
  // lacks, "ERROR : NULL" for a row that does not exist.
  std::string cell(int rowIndex, std::string_view columnName) const;
  // The same by column position (-1: a column the header lacks), without a
  // copy. The view stays valid until the table is next changed.
  std::string_view cellView(int rowIndex, int column) const;
  // The row's cells joined by tabs; "" when there is no such row.
  std::string rowText(int rowIndex) const;
  // Appends the row's cells joined by tabs to `out` (nothing when there is no
  // such row).
  virtual void appendRowText(int rowIndex, std::string& out) const;
  // Sets one cell in place; false when the row or column does not exist.
  bool setCell(int rowIndex, std::string_view columnName, std::string value);
  bool setCell(int rowIndex, int column, std::string value);

 protected:
  static int findIn(const StringList& header, std::string_view columnName);
  // Cell `column` (>= 0) of a row; false when the row does not exist or is
  // shorter.
  virtual bool findCell(int rowIndex, int column, std::string_view& out) const;
  virtual bool replaceCell(int rowIndex, int column, std::string value);

 private:
  std::string name_;
  int64_t sectionStart_ = -1;
  int64_t sectionEnd_ = -1;
};

// Rows are held compactly: each row is one text (its cells joined by tabs, as
// the file holds it) in a buffer of the table's own or in the bytes of the
// file it was read from, with at most a leading number cell and a trailing
// one-byte cell kept beside it. The first call of row() turns the rows into
// cell lists for good (a caller may then change cells through the pointer);
// cell(), cellView(), setCell(), rowText(), removeRow() and swapRows() work
// on the compact rows directly.
class MultiTable : public DataTable {
 public:
  // Lead number cells below this one are kept beside the row's text.
  static constexpr int kMaxLead = 1 << 22;

  MultiTable() = default;
  MultiTable(std::string name, std::string_view columns);
  // A copy shares the bytes of the rows; neither table changes them in place
  // afterwards.
  MultiTable(const MultiTable& other);
  MultiTable& operator=(const MultiTable& other);

  void clear() override;
  void setColumns(std::string_view text, std::string_view separator) override;
  int rowCount() const override {
    return static_cast<int>(expanded_                                    ? rows_.size()
                            : linesKept_.load(std::memory_order_acquire) ? pendingRows_
                                                                         : refs_.size());
  }
  int findColumn(std::string_view columnName) const override { return findIn(header_, columnName); }
  int addRow(const StringList& cells) override;
  int addRowText(std::string_view line, std::string_view separator) override;
  bool removeRow(int index) override;
  StringList* row(int index) override;
  const StringList* row(int index) const override;
  const StringList& header() const override { return header_; }
  void appendRowText(int rowIndex, std::string& out) const override;

  bool swapRows(int a, int b);

  // Adds one to the row's last cell where it stands, when that cell is a
  // number in plain decimal of at most nine digits that keeps its length and
  // the row's bytes are the table's own; false (nothing changed) otherwise,
  // and the caller sets the cell instead. A counter found from the row's end
  // costs no pass over the row.
  bool incrementLastCell(int rowIndex);

  // Adds a row of `cells`, which the caller has cut out of rows (so that
  // none holds a tab): the row's text is written once, straight into the
  // table's bytes. A row with an empty cell goes the way of addRowText(),
  // which also refuses and logs a row of the wrong width.
  int addCells(std::initializer_list<std::string_view> cells);

  // Writes every row again, in row order, as `edit(text, out)` makes it
  // from the row's text (its cells joined by tabs; `out` comes empty), into
  // fresh bytes of the table's own, letting each old chunk go as soon as the
  // rows in it are done: rows that grow need no room beside those they had.
  // The text made must hold the row's cells, none empty. False (nothing
  // changed) unless every row is held as one text in the table's own bytes.
  bool rewriteRows(const std::function<void(std::string_view text, std::string& out)>& edit);

  // All cells of a row as views, in one pass (empty when there is no such
  // row); valid until the table is next changed.
  void rowCells(int rowIndex, std::vector<std::string_view>& out) const;

  // Adds the tab-separated `line` (no line break in it), which lies inside
  // `buffer`: the row refers to those bytes when it can, instead of copying
  // them. `trail`, when not 0, is one more cell of that one byte after the
  // line's. Refuses and logs a line of the wrong width like addRowText.
  int addBufferLine(const std::shared_ptr<std::string>& buffer, std::string_view line, char trail = 0);
  // addBufferLine() for a line that the caller has cut into `cellCount`
  // cells, none empty: its bytes are not read again. -1 (nothing logged, no
  // row added) when the row cannot be held so or the width is wrong.
  int addBufferCells(const std::shared_ptr<std::string>& buffer, std::string_view line, size_t cellCount);
  // The bytes of a row held as one text of its cells joined by tabs with no
  // cell kept beside it (as rows read from a file are), without reading
  // them; empty for any other row.
  std::string_view rowBytes(int rowIndex) const;
  // A row set by a RowPlacement held as the number `lead`,
  // the bytes `text` of the cells after it joined by tabs, and the one-byte
  // cell `trail` (0: none): true with those parts, without reading the
  // bytes; false for a row held in any other way.
  bool rowParts(int rowIndex, int& lead, std::string_view& text, char& trail) const;
  // Room for `rows` rows without growing the row list.
  void reserveRows(size_t rows);
  // A hint for callers that visit rows out of order (the installations of
  // one program among all others): the bytes of row `next` and the place of
  // row `later` are fetched into the cache meanwhile (-1: none). Asked a few
  // rows ahead, both are there when the rows are read.
  void prefetchRows(int next, int later) const;

 protected:
  bool findCell(int rowIndex, int column, std::string_view& out) const override;
  bool replaceCell(int rowIndex, int column, std::string value) override;

 private:
  friend class RowPlacement;
  friend class WholeLines;

  // A compact row: `size` bytes at `text` (cells joined by tabs; none empty),
  // preceded by the number cell `lead` when it is >= 0 and followed by the
  // cell `trail` when it is not 0.
  struct Ref {
    const char* text;
    uint32_t size : 24;
    uint32_t trail : 8;
    int32_t lead;
  };
  static constexpr size_t kMaxText = (1u << 24) - 1;

  bool makeRef(std::string_view text, char trail, int lead, Ref& ref);
  // Room for `size` more bytes in the chunk new rows go to.
  void makeRoom(size_t size);
  const char* store(std::string_view text);
  int add(const Ref& ref);
  void share(const MultiTable& source);
  // Whether `bytes` lie inside one of the buffers the rows' bytes lie in
  // (inline: asked once for every row placed over another table).
  bool holds(std::string_view bytes) const {
    for (const auto& b : buffers_)
      if (bytes.data() >= b->data() && bytes.data() + bytes.size() <= b->data() + b->size()) return true;
    return false;
  }
  size_t cellsOf(const Ref& ref) const;
  std::string_view leadText(int lead) const;
  void appendRef(const Ref& ref, std::string& out) const;
  void expand() const;
  // Cuts the lines kept whole (WholeLines) into rows.
  void materialize() const;
  bool writable(const char* text, size_t size) const;
  // A row of the tab-separated `line` held as one text: 1 (`ref` made), 0
  // when its width is wrong (logged), -1 when it is too long to be held so.
  int refOfText(std::string_view line, Ref& ref);
  // `line` cut at `separator` into `cells`; false (logged) when the width is
  // wrong.
  bool cellsOfText(std::string_view line, std::string_view separator, StringList& cells) const;

  StringList header_;
  mutable bool expanded_ = false;
  mutable std::vector<Ref> refs_;
  // Lines kept whole (WholeLines) and not yet cut into rows: while
  // `linesKept_` is set they are the table's rows (no row is held otherwise
  // meanwhile). They are cut once, under a lock, so that readers on several
  // threads may ask for rows at the same time as they could before.
  mutable std::atomic<bool> linesKept_{false};
  mutable std::string_view pending_;
  mutable size_t pendingRows_ = 0;
  mutable char pendingTrail_ = 0;
  // Everything the rows' bytes lie in: chunks of the table's own and shared
  // buffers (a file's bytes, another table's chunks).
  mutable std::vector<std::shared_ptr<std::string>> buffers_;
  // The table's own chunks that no other table shares (start -> capacity):
  // a cell of the same length is changed there in place.
  mutable std::map<const char*, size_t> writable_;
  mutable std::string* chunk_ = nullptr;  // the chunk new rows go to
  // The last table whose bytes a RowPlacement shared, and how many buffers
  // it had then.
  const MultiTable* shared_ = nullptr;
  size_t sharedBuffers_ = 0;
  // The lead cells as texts, made when first asked for.
  mutable std::deque<std::string> numbers_;
  // Once expanded: a deque keeps every row in place while rows are appended,
  // so a row's address stays valid until the row is removed; exchanges and
  // removals move the rows' cell lists, not their texts.
  mutable std::deque<StringList> rows_;
};

class SingleRowTable : public DataTable {
 public:
  SingleRowTable() = default;
  SingleRowTable(std::string name, std::string_view columns);

  void clear() override;
  void setColumns(std::string_view text, std::string_view separator) override;
  int rowCount() const override { return values_.empty() ? 0 : 1; }
  int findColumn(std::string_view columnName) const override { return findIn(header_, columnName); }
  int addRow(const StringList& cells) override;
  int addRowText(std::string_view line, std::string_view separator) override;
  bool removeRow(int index) override;
  StringList* row(int index) override;
  const StringList* row(int index) const override;
  const StringList& header() const override { return header_; }

 private:
  void fit();
  StringList header_;
  StringList values_;
};
