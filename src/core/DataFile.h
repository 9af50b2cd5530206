// The base of every data-file kind, and the procedures that read and write the
// sectioned text format shared by all of them: sections framed by
// "<NAME>_START" and "<NAME>_END" lines, one tab-separated row per line,
// CR LF after every line, cp949 bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataInput.h"
#include "core/DataTable.h"
#include "core/StringList.h"

class DataFile {
 public:
  virtual ~DataFile() = default;

  virtual bool load(const std::string& path) = 0;
  virtual bool save(const std::string& target) = 0;
  virtual bool update() = 0;
  // The file's table named exactly `name`, or nullptr.
  virtual DataTable* table(std::string_view name) = 0;

  bool isLoaded() const { return loaded_; }
  bool isChanged() const { return changed_; }
  void setLoaded(bool flag) { loaded_ = flag; }
  void setChanged(bool flag) { changed_ = flag; }
  // Native path of the file last loaded or saved ("" before).
  const std::string& path() const { return path_; }
  // Told the bytes read while the next loads of an audit, totals or result
  // file read it (on the loading thread); a false answer stops the load,
  // which then fails without logging (tables untouched). Empty: none.
  void setReadProgress(datainput::Progress progress) { readProgress_ = std::move(progress); }

  static std::string startMarker(std::string_view name) { return std::string(name) + "_START"; }
  static std::string endMarker(std::string_view name) { return std::string(name) + "_END"; }

  // The sections of this kind in their fixed order.
  virtual std::vector<DataTable*> sections() = 0;

  // How many rows each of sections() holds once the file at `path` is loaded,
  // in their order. Kinds with large sections count them in one pass without
  // keeping a row, and load the file instead (logging what load() logs) when
  // it would log anything or is damaged; then the tables hold its rows. False
  // when the file does not load.
  virtual bool countRows(const std::string& path, std::vector<int>& counts);

  // The spreadsheet export of the file's kind at the native `target`: tab
  // text, or with `workbook` an .xlsx workbook of the same rows. False (and
  // logged by the kind) when it cannot be written, and for a kind that has
  // no export.
  virtual bool exportTo(const std::string& /*target*/, bool /*workbook*/) { return false; }

 protected:
  void setPath(std::string path) { path_ = std::move(path); }

  // Reads the lines of a decoded master list into `sections()`. `word` makes
  // the damage line (word + " DAMAGED"); `insertFail[i]` is the log prefix for
  // a refused row of section i. False when damaged (nothing added).
  bool readLines(const StringList& lines, const std::string& word,
                 const std::vector<std::string>& insertFail);

  // Positioned reading of an audit, totals or result file. `writable` opens it
  // for reading and writing (so a read-only file fails, as the audit file
  // requires). Logs word + " FILE OPEN FAIL : ", word + " DAMAGED" and
  // word + " <SECTION> INSERT FALE : " lines. On success sets loaded and path.
  // `rowSuffix`, when given, holds for each section a text appended to every
  // row line before it is cut (kinds whose tables carry cells that exist only
  // in memory); a refused row is then logged with it.
  bool readStream(const std::string& path, const std::string& word, bool writable,
                  const std::vector<std::string>* rowSuffix = nullptr);
  // The same reading of a file's bytes already in memory (`path` is recorded).
  bool readText(std::string_view data, const std::string& path, const std::string& word,
                const std::vector<std::string>* rowSuffix = nullptr);
  // The same reading of bytes that the tables may keep: their rows refer to
  // the bytes instead of copying them.
  bool readBuffer(const std::shared_ptr<std::string>& data, const std::string& path, const std::string& word,
                  const std::vector<std::string>* rowSuffix = nullptr);

  // countRows() for a kind whose load() reads with readStream(path, word,
  // false, rowSuffix).
  bool countStream(const std::string& path, std::vector<int>& counts,
                   const std::vector<std::string>* rowSuffix = nullptr);
  // Reads only the sections with `wanted[i]` set, as readStream(path, word,
  // false, rowSuffix) reads them: the other tables stay empty and their bytes
  // are not cut into lines (nor their refused rows logged). A file that is
  // damaged or cannot be read is handed to readStream, which logs why; so is
  // one whose wanted bytes cannot be read again after the scan (then every
  // table is read, and `allRead`, when given, is set).
  bool readSections(const std::string& path, const std::string& word, const std::vector<bool>& wanted,
                    const std::vector<std::string>* rowSuffix = nullptr, bool* allRead = nullptr);

  // Writes `sections()` to `path` through a temporary file and a rename,
  // recording each table's byte places. Logs word + " CREATE FAIL : " on
  // failure (the old file is then untouched). On success sets loaded and path.
  bool writeStream(const std::string& path, const std::string& word);

 private:
  bool applyDamageRule(const std::vector<DataTable*>& tables, const std::string& word);

  bool loaded_ = false;
  bool changed_ = false;
  std::string path_;
  datainput::Progress readProgress_;
};

// Text written out through a buffer of a fixed size: pieces are appended to
// `out()`, and whenever it holds 1 MiB or more `spill()` hands it to the
// sink and empties it.
class TextStream {
 public:
  using Sink = bool (*)(void* target, std::string_view bytes);
  TextStream(Sink sink, void* target) : sink_(sink), target_(target) { out_.reserve(kLimit + (64 << 10)); }
  // The two usual sinks: `target` is a std::string the text is appended to,
  // or a SafeFile it is written to.
  static bool intoString(void* target, std::string_view bytes);
  static bool intoSafeFile(void* target, std::string_view bytes);
  std::string& out() { return out_; }
  void spill() {
    if (out_.size() >= kLimit) flush();
  }
  // Hands the rest to the sink; false once the sink has failed.
  bool flush() {
    written_ += out_.size();
    if (!out_.empty() && ok_) ok_ = sink_(target_, out_);
    out_.clear();
    return ok_;
  }
  // Appends `bytes` after what the buffer holds, handing a large piece to
  // the sink as it stands instead of copying it into the buffer.
  bool write(std::string_view bytes) {
    if (bytes.size() < (64 << 10) && out_.size() + bytes.size() < kLimit) {
      out_ += bytes;
      return ok_;
    }
    flush();
    written_ += bytes.size();
    if (!bytes.empty() && ok_) ok_ = sink_(target_, bytes);
    return ok_;
  }
  // Bytes written so far, those still in the buffer included.
  size_t position() const { return written_ + out_.size(); }

 private:
  static constexpr size_t kLimit = 1 << 20;
  Sink sink_;
  void* target_;
  std::string out_;
  size_t written_ = 0;
  bool ok_ = true;
};

// Writes the sections (markers, CR LF after each line) to the stream,
// recording each table's byte places when `recordPlaces`.
void writeSections(TextStream& stream, const std::vector<DataTable*>& tables, bool recordPlaces);

// The whole content of a file kind's sections as it is written to disk.
std::string sectionedText(const std::vector<DataTable*>& tables, bool recordPlaces);

// The pieces of the positioned reading, for code that must look at a file the
// way the reader does without loading it.
namespace sectioned {

// Reads the whole file; false with `err` set when it cannot be opened or read.
// With `progress`, the bytes read are told as datainput::readWhole tells them.
bool readWhole(const std::string& path, bool writable, std::string& data, int& err,
               const datainput::Progress* progress = nullptr);

// Records in each table the places of its markers in `data` (the position
// after the marker line; the last equal line wins; -1 when missing). True
// unless the damage rule fails; logs nothing.
bool findPlaces(std::string_view data, const std::vector<DataTable*>& tables);

// The row lines of a table's section in `data` (between the places recorded by
// findPlaces), each cleared of CR, in file order. A line is a view into `data`
// unless it held a CR before its end.
template <typename Fn>
void forEachRowLine(std::string_view data, const DataTable& table, Fn fn);

// How many lines lie between the places findPlaces recorded for `table` in
// `data`, the end marker's excluded: at most the rows forEachRowLine gives.
size_t lineCount(std::string_view data, const DataTable& table);

// Adds to `t`, the kind's section number `s`, the rows of its section in
// `buffer` (the places findPlaces recorded) as the positioned reader adds
// them: (*rowSuffix)[s] appended to each line when given, a refused row
// logged as word + " <SECTION> INSERT FALE : " + line.
void addSectionRows(const std::shared_ptr<std::string>& buffer, DataTable& t, const std::string& word,
                    const std::vector<std::string>* rowSuffix, size_t s);

// The line starting at `pos` (without its LF) and the position after it.
size_t nextLine(std::string_view data, size_t pos, std::string_view& line);
// `line` without any CR byte (the usual single trailing CR cut cheaply).
std::string withoutCr(std::string_view line);

template <typename Fn>
void forEachRowLine(std::string_view data, const DataTable& table, Fn fn) {
  const size_t end = static_cast<size_t>(table.sectionEnd());
  for (size_t pos = static_cast<size_t>(table.sectionStart()); pos < data.size();) {
    std::string_view line;
    const size_t after = nextLine(data, pos, line);
    if (after >= end) break;
    const size_t cr = line.find('\r');
    if (cr == std::string_view::npos)
      fn(line);
    else if (cr + 1 == line.size())
      fn(line.substr(0, cr));  // the usual CR LF: a view without the CR
    else
      fn(std::string_view(withoutCr(line)));
    pos = after;
  }
}

}  // namespace sectioned
