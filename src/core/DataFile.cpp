/*
 * Loads and saves files made of sections, each between a start and an end marker line. A load
 * first finds all markers and stores their places in the tables, then checks that each start lies
 * before its end, and only then adds rows. Places are byte offsets when reading or writing a
 * stream, but line indexes when reading a list of lines. Rows from a stream may be handed the
 * shared file buffer instead of a copy. Saving runs the tables through a text stream into a string
 * or a SafeFile, whose commit decides success.
 */
#include "core/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/WholeLines.h"
#include "platform/Platform.h"

namespace {

// Builds the marker texts once per load. Entry i belongs to tables[i], so `match` must be given
// the same tables in the same order as the constructor.
struct Markers {
  std::vector<std::string> starts;
  std::vector<std::string> ends;
  explicit Markers(const std::vector<DataTable*>& tables) {
    for (DataTable* t : tables) {
      starts.push_back(DataFile::startMarker(t->name()));
      ends.push_back(DataFile::endMarker(t->name()));
    }
  }
  // Compares a CR-free line with every start marker, then every end marker.
  void match(std::string_view line, int64_t place, const std::vector<DataTable*>& tables) const {
    if (line.empty() || line[0] != '#') return;
    for (size_t i = 0; i < starts.size(); ++i) {
      if (line == starts[i]) {
        // A later equal marker overwrites the earlier place, so the last one counts.
        tables[i]->setSectionStart(place);
        return;
      }
    }
    for (size_t i = 0; i < ends.size(); ++i) {
      if (line == ends[i]) {
        tables[i]->setSectionEnd(place);
        return;
      }
    }
  }
};

// The result points into `name` and must be used while that string lives. "#SWLIST" gives
// "SWLIST".
std::string_view sectionWord(const std::string& name) {
  std::string_view v(name);
  if (!v.empty() && v[0] == '#') v.remove_prefix(1);
  return v;
}

// A place of -1 means that the marker was not found. A section without rows is not damaged, since
// its end marker still lies after its start.
bool damaged(const std::vector<DataTable*>& tables) {
  for (DataTable* t : tables)
    if (t->sectionStart() < 0 || t->sectionEnd() < 0 || t->sectionStart() >= t->sectionEnd()) return true;
  return false;
}

}  // namespace

namespace sectioned {

std::string withoutCr(std::string_view line) {
  // The usual case: one CR at the end of the line.
  if (!line.empty() && line.back() == '\r' && line.find('\r') == line.size() - 1)
    return std::string(line.substr(0, line.size() - 1));
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\r') out += c;
  return out;
}

// Both places lie just behind their marker's line, so the range holds the rows and the end marker.
// With "#SWLIST_START", one row "x" and "#SWLIST_END", all ending in CR LF, two breaks are found
// and the result is 1. Places of -1 count as 0 and give no lines.
size_t lineCount(std::string_view data, const DataTable& table) {
  const size_t start = static_cast<size_t>(std::max<int64_t>(table.sectionStart(), 0));
  const size_t end = std::min(static_cast<size_t>(std::max<int64_t>(table.sectionEnd(), 0)), data.size());
  if (start >= end) return 0;
  const size_t breaks =
      static_cast<size_t>(std::count(data.begin() + static_cast<std::ptrdiff_t>(start),
                                     data.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  return breaks > 0 ? breaks - 1 : 0;  // the end marker's line is no row
}

// Returns where the following line begins, or the data's size after the last one, so callers go on
// while the result is below the size. `pos` must not exceed the size. A CR before the LF stays in
// `line`.
size_t nextLine(std::string_view data, size_t pos, std::string_view& line) {
  size_t lf = data.find('\n', pos);
  if (lf == std::string_view::npos) {
    line = data.substr(pos);
    return data.size();
  }
  line = data.substr(pos, lf - pos);
  return lf + 1;
}

bool readWhole(const std::string& path, bool writable, std::string& data, int& err,
               const datainput::Progress* progress) {
  if (!datainput::readWhole(path, data, err, progress)) return false;
  if (writable) {
    // Opened only to learn whether the file can be written: "rb+" neither creates nor truncates
    // it. On failure the bytes already read are dropped, so false never comes with data.
    std::FILE* f = platform::openFile(path, "rb+", err);
    if (f == nullptr) {
      data.clear();
      return false;
    }
    std::fclose(f);
  }
  return true;
}

bool findPlaces(std::string_view data, const std::vector<DataTable*>& tables) {
  // Places left from an earlier load would hide a marker missing from this one.
  for (DataTable* t : tables) {
    t->setSectionStart(-1);
    t->setSectionEnd(-1);
  }
  Markers markers(tables);
  // Only lines whose first byte other than CR is '#' can be markers: the
  // '#' bytes are looked for, not every line. (A marker may follow CR bytes
  // (LF CR line ends): they are cleared first.)
  for (size_t pos = 0; pos < data.size();) {
    const size_t hash = data.find('#', pos);
    if (hash == std::string_view::npos) break;
    size_t start = hash;
    while (start > 0 && data[start - 1] == '\r') --start;
    const size_t lf = data.find('\n', hash);
    // The place stored is the first byte after the marker's line. In
    // "#SWLIST_START\r\nx\r\n#SWLIST_END\r\n" the start is 15 and the end 31.
    const size_t after = lf == std::string_view::npos ? data.size() : lf + 1;
    if (start == 0 || data[start - 1] == '\n') {
      const std::string_view line =
          data.substr(start, (lf == std::string_view::npos ? data.size() : lf) - start);
      if (line.find('\r') == std::string_view::npos)
        markers.match(line, static_cast<int64_t>(after), tables);
      else
        markers.match(withoutCr(line), static_cast<int64_t>(after), tables);
    }
    // Goes on at the next line whether or not this one matched, as a further '#' in the same line
    // cannot begin a marker.
    pos = after;
  }
  return !damaged(tables);
}

}  // namespace sectioned

using sectioned::withoutCr;

bool DataFile::applyDamageRule(const std::vector<DataTable*>& tables, const std::string& word) {
  if (!damaged(tables)) return true;
  Logger::instance().write(word + " DAMAGED");
  return false;
}

// Here the places are line indexes and the rows are the lines strictly between them. Neither the
// loaded flag nor the path is set by this method.
bool DataFile::readLines(const StringList& lines, const std::string& word,
                         const std::vector<std::string>& insertFail) {
  std::vector<DataTable*> tables = sections();
  for (DataTable* t : tables) {
    t->setSectionStart(-1);
    t->setSectionEnd(-1);
  }
  Markers markers(tables);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& raw = lines[i];
    if (raw.find('\r') == std::string::npos)
      markers.match(raw, static_cast<int64_t>(i), tables);
    else
      markers.match(withoutCr(raw), static_cast<int64_t>(i), tables);
  }
  if (!applyDamageRule(tables, word)) return false;
  for (size_t s = 0; s < tables.size(); ++s) {
    DataTable* t = tables[s];
    for (int64_t i = t->sectionStart() + 1; i < t->sectionEnd(); ++i) {
      const std::string& raw = lines[static_cast<size_t>(i)];
      int added = raw.find('\r') == std::string::npos ? t->addRowText(raw, "\t")
                                                      : t->addRowText(withoutCr(raw), "\t");
      // A refused row is logged and skipped; the load goes on and still returns true. `insertFail`
      // runs parallel to the sections, and a section beyond its end gets no log line.
      if (added < 0 && s < insertFail.size())
        Logger::instance().write(insertFail[s] + Logger::excerpt(withoutCr(raw)));
    }
  }
  return true;
}

bool DataFile::readStream(const std::string& path, const std::string& word, bool writable,
                          const std::vector<std::string>* rowSuffix) {
  // Shared ownership, because tables may be given this buffer and go on using it after the call.
  auto data = std::make_shared<std::string>();
  int err = 0;
  if (!sectioned::readWhole(path, writable, *data, err, &readProgress_)) {
    // A load stopped by its caller is no failure of the file.
    if (err == datainput::kCancelled) return false;
    Logger::instance().write(word + " FILE OPEN FAIL : " + datainput::failureText(err));
    return false;
  }
  return readBuffer(data, path, word, rowSuffix);
}

bool DataFile::readText(std::string_view data, const std::string& path, const std::string& word,
                        const std::vector<std::string>* rowSuffix) {
  // Copied, since the caller's bytes may be gone while tables still refer to the buffer.
  return readBuffer(std::make_shared<std::string>(data), path, word, rowSuffix);
}

namespace sectioned {

// Sections of at least this many bytes may be kept as their lines.
constexpr size_t kLinesKeptWhole = 64 * 1024;

// Tries the cheapest way first: the whole section kept as its lines, then each line added by
// reference to the buffer, then each line passed as text. The first two need a MultiTable and
// either no suffix or one made of a tab and a single byte. `s` is the section's index in
// `rowSuffix`. The places must have been found in this same buffer.
void addSectionRows(const std::shared_ptr<std::string>& buffer, DataTable& t, const std::string& word,
                    const std::vector<std::string>* rowSuffix, size_t s) {
  const std::string_view data(*buffer);
  auto* multi = dynamic_cast<MultiTable*>(&t);
  const std::string prefix = word + " " + std::string(sectionWord(t.name())) + " INSERT FALE : ";
  const std::string* suffix =
      rowSuffix != nullptr && s < rowSuffix->size() && !(*rowSuffix)[s].empty() ? &(*rowSuffix)[s] : nullptr;
  // A suffix of one one-byte cell is kept beside the row's bytes.
  const char trail = suffix != nullptr && suffix->size() == 2 && (*suffix)[0] == '\t' ? (*suffix)[1] : 0;
  // A large section whose every line is a row as it stands is kept as its
  // lines, cut into rows only when a row is asked for.
  if (multi != nullptr && (suffix == nullptr || trail != 0) && multi->rowCount() == 0 &&
      t.sectionStart() >= 0 && t.sectionEnd() > t.sectionStart()) {
    const size_t start = static_cast<size_t>(t.sectionStart());
    size_t end = std::min(static_cast<size_t>(t.sectionEnd()), data.size());
    // The rows end where the end marker's line begins.
    if (end > start && data[end - 1] == '\n') --end;
    // Finds the LF before the end marker's line. With places 15 and 31 as in findPlaces, end drops
    // to 30, the LF found is at 17 and the rows end at 18. In an empty section that LF belongs to
    // the start marker, lies before start, and the rows end at start.
    const size_t lf = end > start ? data.rfind('\n', end - 1) : std::string_view::npos;
    const size_t rowsEnd = lf == std::string_view::npos || lf < start ? start : lf + 1;
    // When the section is too small or `keep` refuses it, control falls through to the row-by-row
    // way below.
    if (rowsEnd - start >= kLinesKeptWhole &&
        WholeLines::keep(*multi, buffer, data.substr(start, rowsEnd - start), trail))
      return;
  }
  // Room for a row per line, so that the row list of a large section is
  // made once instead of growing to up to twice its size.
  if (multi != nullptr) multi->reserveRows(lineCount(data, t));
  forEachRowLine(data, t, [&](std::string_view line) {
    // Only a line lying wholly within the buffer can be kept by reference; one stored elsewhere
    // might not outlast this call.
    const bool inBuffer =
        line.data() >= data.data() && line.data() + line.size() <= data.data() + data.size();
    if (multi != nullptr && inBuffer && (suffix == nullptr || trail != 0)) {
      if (multi->addBufferLine(buffer, line, trail) < 0)
        Logger::instance().write(prefix + Logger::excerpt(line) + (trail == 0 ? std::string() : *suffix));
    } else if (suffix == nullptr) {
      if (t.addRowText(line, "\t") < 0) Logger::instance().write(prefix + Logger::excerpt(line));
    } else {
      // The suffix is joined before the text is cut at tabs, so one that begins with a tab adds
      // cells of its own.
      std::string full = std::string(line) + *suffix;
      if (t.addRowText(full, "\t") < 0) Logger::instance().write(prefix + Logger::excerpt(full));
    }
  });
}

}  // namespace sectioned

bool DataFile::readBuffer(const std::shared_ptr<std::string>& buffer, const std::string& path,
                          const std::string& word, const std::vector<std::string>* rowSuffix) {
  const std::string_view data(*buffer);
  std::vector<DataTable*> tables = sections();
  // Checked before any row is added: a damaged file changes the tables' places but not their rows,
  // and leaves the loaded flag and path as they were.
  if (!sectioned::findPlaces(data, tables)) {
    Logger::instance().write(word + " DAMAGED");
    return false;
  }
  for (size_t s = 0; s < tables.size(); ++s)
    sectioned::addSectionRows(buffer, *tables[s], word, rowSuffix, s);
  setLoaded(true);
  setPath(path);
  return true;
}

void writeSections(TextStream& stream, const std::vector<DataTable*>& tables, bool recordPlaces) {
  std::string& out = stream.out();
  for (DataTable* t : tables) {
    out += DataFile::startMarker(t->name());
    out += "\r\n";
    // Taken after the marker's line break, as findPlaces does, so the places fit the written text
    // as if it had been read back.
    if (recordPlaces) t->setSectionStart(static_cast<int64_t>(stream.position()));
    const int rows = t->rowCount();
    for (int i = 0; i < rows; ++i) {
      t->appendRowText(i, out);
      out += "\r\n";
      // Offered after each row, so that a large table need not gather in memory as one text.
      stream.spill();
    }
    out += DataFile::endMarker(t->name());
    out += "\r\n";
    if (recordPlaces) t->setSectionEnd(static_cast<int64_t>(stream.position()));
  }
}

// The pointer is cast unchecked: `target` must be the std::string given to the stream together
// with this function.
bool TextStream::intoString(void* target, std::string_view bytes) {
  static_cast<std::string*>(target)->append(bytes);
  return true;
}

// Here `target` must be a SafeFile, under the same unchecked cast.
bool TextStream::intoSafeFile(void* target, std::string_view bytes) {
  return static_cast<SafeFile*>(target)->write(bytes);
}

std::string sectionedText(const std::vector<DataTable*>& tables, bool recordPlaces) {
  std::string text;
  TextStream stream(TextStream::intoString, &text);
  writeSections(stream, tables, recordPlaces);
  // Without this, text still waiting in the stream would be missing from the result.
  stream.flush();
  return text;
}

bool DataFile::writeStream(const std::string& path, const std::string& word) {
  // Cleared first, so a failed save leaves the object marked as not loaded; its places may by then
  // describe the text that was not committed.
  setLoaded(false);
  std::vector<DataTable*> tables = sections();
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    // No file is made that the readers would refuse.
    file.limitSize(datainput::maxFileBytes());
    TextStream stream(TextStream::intoSafeFile, &file);
    writeSections(stream, tables, true);
    // The last text must reach the file before the commit, whose result alone decides here whether
    // the save succeeded.
    stream.flush();
    err = file.commit();
  }
  if (err != 0) {
    Logger::instance().write(word + " CREATE FAIL : " + datainput::failureText(err));
    return false;
  }
  setLoaded(true);
  setPath(path);
  return true;
}
