#include "core/SectionScan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/DataFile.h"
#include "core/DataInput.h"
#include "core/LineScan.h"
#include "core/Logger.h"
#include "platform/Files.h"

namespace sectioned {

namespace {

constexpr size_t kChunk = 1 << 20;
// A line's shape is its tab count (up to kMaxTabs) and whether its last piece
// holds a byte other than CR; wider lines go to one bucket of their own.
constexpr size_t kMaxTabs = 62;
constexpr size_t kWide = (kMaxTabs + 1) * 2;
constexpr size_t kBuckets = kWide + 1;
// No marker line is longer than this once its CR bytes are gone.
constexpr size_t kMaxMarker = 256;

// The shape of a line with `tabs` tabs.
size_t bucketOf(std::string_view line, size_t tabs) {
  if (tabs > kMaxTabs) return kWide;
  // The last piece holds a byte other than CR when, going back from the
  // line's end past its CR bytes, a byte other than a tab comes first.
  size_t back = line.size();
  while (back > 0 && line[back - 1] == '\r') --back;
  const bool lastFilled = back > 0 && line[back - 1] != '\t';
  return tabs * 2 + (lastFilled ? 1 : 0);
}

size_t tabsIn(std::string_view line) {
  // A loop the compiler turns into vector instructions.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
  size_t tabs = 0;
  for (size_t i = 0; i < line.size(); ++i) tabs += bytes[i] == '\t' ? 1 : 0;
  return tabs;
}

// The cell count that cutting a CR-free line of shape `bucket`, with
// `suffix` appended, gives.
size_t cellsOf(size_t bucket, std::string_view suffix) {
  const size_t tabs = bucket / 2;
  const bool lastFilled = bucket % 2 != 0;
  if (suffix.empty()) return tabs + (lastFilled ? 1 : 0);
  const size_t suffixTabs = static_cast<size_t>(std::count(suffix.begin(), suffix.end(), '\t'));
  if (suffixTabs == 0) return tabs + 1;
  return tabs + suffixTabs + (suffix.back() != '\t' ? 1 : 0);
}

class Scanner {
 public:
  Scanner(const std::vector<DataTable*>& tables, bool shapes) : shapes_(shapes) {
    for (DataTable* t : tables) {
      starts_.push_back(DataFile::startMarker(t->name()));
      ends_.push_back(DataFile::endMarker(t->name()));
    }
    segments_.emplace_back();
    segments_.back().buckets.assign(shapes ? kBuckets : 0, 0);
  }

  void piece(std::string_view bytes) {
    if (shapes_)
      everyLine(bytes);
    else
      markerLines(bytes);
    offset_ += static_cast<int64_t>(bytes.size());
  }

  void finish() {
    if (shapes_) {
      if (carrying_) line(carry_, offset_);
    } else if (carrying_ && !tooLong_) {
      mark(carry_, offset_);
    }
    carrying_ = false;
  }

  void result(const std::vector<DataTable*>& tables, const std::vector<std::string>* rowSuffix,
              ScanResult& r) const {
    const size_t n = tables.size();
    r = ScanResult();
    r.starts.assign(n, -1);
    r.ends.assign(n, -1);
    r.lines.assign(n, 0);
    r.fitting.assign(n, 0);
    std::vector<int> startMark(n, -1), endMark(n, -1);
    for (size_t k = 0; k < marks_.size(); ++k) {
      const Mark& m = marks_[k];
      (m.start ? r.starts : r.ends)[m.table] = m.after;
      (m.start ? startMark : endMark)[m.table] = static_cast<int>(k);
    }
    if (!shapes_) return;
    for (size_t t = 0; t < n; ++t) {
      const int s = startMark[t], e = endMark[t];
      if (s < 0 || e <= s) continue;
      const std::string_view suffix = rowSuffix != nullptr && t < rowSuffix->size()
                                          ? std::string_view((*rowSuffix)[t])
                                          : std::string_view();
      const size_t width = tables[t]->header().size();
      // The segments after marker s up to marker e, and the marker lines
      // between them (one cell each), are the section's lines.
      const int64_t between = e - s - 1;
      r.lines[t] += between;
      if (cellsOf(1, suffix) == width) r.fitting[t] += between;
      for (int k = s + 1; k <= e; ++k) {
        const Segment& seg = segments_[static_cast<size_t>(k)];
        r.lines[t] += seg.lines;
        if (seg.buckets[kWide] != 0) r.unsure = true;
        for (size_t b = 0; b < kWide; ++b)
          if (seg.buckets[b] != 0 && cellsOf(b, suffix) == width) r.fitting[t] += seg.buckets[b];
      }
    }
  }

 private:
  struct Segment {
    std::vector<int64_t> buckets;
    int64_t lines = 0;
  };
  struct Mark {
    size_t table;
    bool start;
    int64_t after;
  };

  // Records the CR-free `text` as a marker line ending before `after`, when it
  // is one; true when it was.
  bool mark(std::string_view text, int64_t after) {
    if (text.empty() || text[0] != '#') return false;
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<std::string>& names = pass == 0 ? starts_ : ends_;
      for (size_t i = 0; i < names.size(); ++i) {
        if (text != names[i]) continue;
        marks_.push_back({i, pass == 0, after});
        segments_.emplace_back();
        segments_.back().buckets.assign(shapes_ ? kBuckets : 0, 0);
        return true;
      }
    }
    return false;
  }

  // One whole line (without its LF) of the row-shape scan.
  void line(std::string_view l, int64_t after) { line(l, tabsIn(l), after); }
  void line(std::string_view l, size_t tabs, int64_t after) {
    if (!l.empty() && (l[0] == '#' || l[0] == '\r')) {
      const size_t first = l.find_first_not_of('\r');
      if (first != std::string_view::npos && l[first] == '#') {
        const bool hasCr = l.find('\r') != std::string_view::npos;
        if (mark(hasCr ? std::string_view(withoutCr(l)) : l, after)) return;
      }
    }
    Segment& seg = segments_.back();
    ++seg.lines;
    ++seg.buckets[bucketOf(l, tabs)];
  }

  void everyLine(std::string_view bytes) {
    size_t pos = 0;
    if (carrying_) {
      const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
      if (lf == nullptr) {
        carry_.append(bytes);
        return;
      }
      const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
      carry_.append(bytes.substr(0, at));
      line(carry_, offset_ + static_cast<int64_t>(at) + 1);
      carry_.clear();
      carrying_ = false;
      pos = at + 1;
    }
    // The whole lines, then the start of the next one.
    size_t end = bytes.size();
    while (end > pos && bytes[end - 1] != '\n') --end;
    const int64_t base = offset_ + static_cast<int64_t>(pos);
#if defined(QUORVANTA_BIT_COUNT_CHOSEN)
    if (linescan::hasBitCount())
      countedLinesCountingBits(bytes.substr(pos, end - pos), base);
    else
#endif
      linescan::forEachLine(bytes.substr(pos, end - pos), [&](std::string_view l, size_t tabs, size_t after) {
        line(l, tabs, base + static_cast<int64_t>(after));
      });
    if (end < bytes.size()) {
      carry_.assign(bytes.substr(end));
      carrying_ = true;
    }
  }

#if defined(QUORVANTA_BIT_COUNT_CHOSEN)
  QUORVANTA_WITH_BIT_COUNT void countedLinesCountingBits(std::string_view bytes, int64_t base) {
    linescan::forEachLine<true>(bytes, [&](std::string_view l, size_t tabs, size_t after) {
      line(l, tabs, base + static_cast<int64_t>(after));
    });
  }
#endif

  // Appends the non-CR bytes of `part` to the marker line being gathered.
  void gather(std::string_view part) {
    for (char c : part) {
      if (c == '\r') continue;
      if (carry_.size() >= kMaxMarker) {
        tooLong_ = true;
        return;
      }
      carry_ += c;
    }
  }

  // The marker scan: only lines whose first byte other than CR is '#' are
  // looked at.
  void markerLines(std::string_view bytes) {
    size_t pos = 0;
    if (carrying_) {
      const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
      const size_t at =
          lf == nullptr ? bytes.size() : static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
      if (!tooLong_) gather(bytes.substr(0, at));
      if (lf == nullptr) return;
      if (!tooLong_) mark(carry_, offset_ + static_cast<int64_t>(at) + 1);
      carry_.clear();
      carrying_ = tooLong_ = false;
      pos = at + 1;
      lineStartCrOnly_ = true;
    }
    while (pos < bytes.size()) {
      const void* hash = std::memchr(bytes.data() + pos, '#', bytes.size() - pos);
      if (hash == nullptr) break;
      const size_t at = static_cast<size_t>(static_cast<const char*>(hash) - bytes.data());
      // Only CR bytes between the line's start and the '#'?
      size_t back = at;
      while (back > 0 && bytes[back - 1] == '\r') --back;
      const bool lineStart = back == 0 ? lineStartCrOnly_ : bytes[back - 1] == '\n';
      const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
      if (!lineStart) {
        if (lf == nullptr) break;
        pos = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
        continue;
      }
      if (lf == nullptr) {
        carry_.clear();
        tooLong_ = false;
        gather(bytes.substr(at));
        carrying_ = true;
        return;
      }
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
      const std::string_view text = bytes.substr(at, end - at);
      const bool hasCr = text.find('\r') != std::string_view::npos;
      mark(hasCr ? std::string_view(withoutCr(text)) : text, offset_ + static_cast<int64_t>(end) + 1);
      pos = end + 1;
    }
    // Whether the next piece starts inside a line that holds only CR bytes so
    // far (or at a line's start).
    size_t tail = bytes.size();
    while (tail > 0 && bytes[tail - 1] == '\r') --tail;
    if (tail > 0) lineStartCrOnly_ = bytes[tail - 1] == '\n';
  }

  bool shapes_;
  std::vector<std::string> starts_, ends_;
  std::vector<Segment> segments_;
  std::vector<Mark> marks_;
  int64_t offset_ = 0;
  std::string carry_;
  bool carrying_ = false;
  bool tooLong_ = false;
  bool lineStartCrOnly_ = true;  // the file's start is a line's start
};

}  // namespace

bool scanFile(const std::string& path, const std::vector<DataTable*>& tables, bool rowShapes,
              const std::vector<std::string>* rowSuffix, ScanResult& result, int& err) {
  Scanner scanner(tables, rowShapes);
  if (!datainput::readPieces(
          path, kChunk, [&](std::string_view bytes) { scanner.piece(bytes); }, err))
    return false;
  scanner.finish();
  scanner.result(tables, rowSuffix, result);
  return true;
}

bool placesSound(const ScanResult& result) {
  for (size_t t = 0; t < result.starts.size(); ++t)
    if (result.starts[t] < 0 || result.ends[t] < 0 || result.starts[t] >= result.ends[t]) return false;
  return true;
}

}  // namespace sectioned

bool DataFile::countRows(const std::string& path, std::vector<int>& counts) {
  counts.clear();
  if (!load(path)) return false;
  for (DataTable* t : sections()) counts.push_back(t->rowCount());
  return true;
}

bool DataFile::countStream(const std::string& path, std::vector<int>& counts,
                           const std::vector<std::string>* rowSuffix) {
  counts.clear();
  const std::vector<DataTable*> tables = sections();
  sectioned::ScanResult scan;
  int err = 0;
  bool quiet = sectioned::scanFile(path, tables, true, rowSuffix, scan, err) &&
               sectioned::placesSound(scan) && !scan.unsure;
  for (size_t t = 0; quiet && t < tables.size(); ++t) {
    const bool single = dynamic_cast<MultiTable*>(tables[t]) == nullptr;
    // A refused row is logged: the file is read the usual way for that.
    if (!single && scan.fitting[t] != scan.lines[t]) quiet = false;
    if (scan.lines[t] > INT32_MAX) quiet = false;
  }
  if (!quiet) {
    if (!load(path)) return false;
    for (DataTable* t : tables) counts.push_back(t->rowCount());
    return true;
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    const bool single = dynamic_cast<MultiTable*>(tables[t]) == nullptr;
    counts.push_back(single ? (scan.lines[t] > 0 && !tables[t]->header().empty() ? 1 : 0)
                            : static_cast<int>(scan.lines[t]));
  }
  return true;
}

bool DataFile::readSections(const std::string& path, const std::string& word, const std::vector<bool>& wanted,
                            const std::vector<std::string>* rowSuffix, bool* allRead) {
  const std::vector<DataTable*> tables = sections();
  if (allRead != nullptr) *allRead = true;
  sectioned::ScanResult scan;
  int err = 0;
  if (!sectioned::scanFile(path, tables, false, nullptr, scan, err) || !sectioned::placesSound(scan))
    return readStream(path, word, false, rowSuffix);
  // The bytes from the first wanted section's start to the last one's end.
  int64_t lo = -1, hi = -1;
  for (size_t t = 0; t < tables.size(); ++t) {
    if (t >= wanted.size() || !wanted[t]) continue;
    lo = lo < 0 ? scan.starts[t] : std::min(lo, scan.starts[t]);
    hi = std::max(hi, scan.ends[t]);
  }
  auto buffer = std::make_shared<std::string>();
  if (lo >= 0) {
    platform::RandomAccessFile file;
    buffer->resize(static_cast<size_t>(hi - lo));
    // Nothing is added yet: the whole file is read instead, and that read
    // decides (clearing the tables here would drop their headers too).
    if (!file.open(path) || !file.readAt(static_cast<uint64_t>(lo), buffer->data(), buffer->size()))
      return readStream(path, word, false, rowSuffix);
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    if (t >= wanted.size() || !wanted[t]) {
      tables[t]->setSectionStart(scan.starts[t]);
      tables[t]->setSectionEnd(scan.ends[t]);
      continue;
    }
    // The section's places in the buffer, for the row pass; then its places
    // in the file again.
    tables[t]->setSectionStart(scan.starts[t] - lo);
    tables[t]->setSectionEnd(scan.ends[t] - lo);
    sectioned::addSectionRows(buffer, *tables[t], word, rowSuffix, t);
    tables[t]->setSectionStart(scan.starts[t]);
    tables[t]->setSectionEnd(scan.ends[t]);
  }
  if (allRead != nullptr) *allRead = false;
  setLoaded(true);
  setPath(path);
  return true;
}
