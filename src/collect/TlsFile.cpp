#include "collect/TlsFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "collect/ByteScan.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/SafeFile.h"
#include "core/Sheet.h"
#include "core/XlsxFile.h"
#include "data/Columns.h"
#include "data/IdentityKey.h"
#include "data/IptFile.h"
#include "data/PackageFile.h"
#include "data/RowRules.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace {

// Column positions of the fixed headers (the constructor sets them so).
namespace pkgcol {
constexpr size_t kDbId = 0, kCompany = 1, kProduct = 2, kPrice = 3, kCount = 4;
}
namespace swcol {
constexpr size_t kDbId = 0, kGubun = 1, kDispCompany = 6, kDispProduct = 7, kPrice = 8, kCount = 9;
}
namespace listcol {
constexpr size_t kCompany = 0, kProduct = 1, kVersion = 2, kOriginal = 3, kCount = 4;
}
namespace histcol {
constexpr size_t kStatus = 0, kListId = 1, kUserInfoId = 2, kExeFile = 3, kPath = 4;
}

// A lookup key made of several cells; every part carries its length, so no
// two different cell sequences give the same key.
void addPart(std::string& key, std::string_view part) {
  const uint32_t n = static_cast<uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(part);
}

template <typename... Parts>
const std::string& makeKey(std::string& key, const Parts&... parts) {
  key.clear();
  (addPart(key, parts), ...);
  return key;
}

std::string_view cellAt(const DataTable& table, int row, size_t column) {
  return table.cellView(row, static_cast<int>(column));
}

using bytescan::nextTab;

// A 64-bit hash of a key's bytes, eight at a time.
uint64_t hashKey(std::string_view key) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = bytescan::mixBytes(0x2545F4914F6CDD1Dull, key.data(), key.size());
  h *= kMul;
  return h ^ (h >> 32);
}

// The first row of a table for each key, following the table as rows are
// appended to it: an open-addressed table of hashes and row numbers over one
// buffer of the keys' bytes.
class FirstRowIndex {
 public:
  using KeyOf = void (*)(const DataTable& table, int row, std::string& key);
  explicit FirstRowIndex(KeyOf keyOf) : keyOf_(keyOf) {}

  // Row index of the first row with the key, or -1.
  int find(const MultiTable& table, std::string_view key) { return find(table, key, hashKey(key)); }
  // The same for a key whose hashKey() is `h`.
  int find(const MultiTable& table, std::string_view key, uint64_t h) {
    follow(table);
    if (slots_.empty()) return -1;
    for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.row < 0) return -1;
      if (slot.hash == h && slot.size == key.size() &&
          bytescan::sameBytes(keys_.data() + slot.at, key.data(), key.size()))
        return slot.row;
    }
  }
  void drop() {
    std::vector<Slot>().swap(slots_);
    std::string().swap(keys_);
    used_ = 0;
    rows_ = 0;
  }

 private:
  struct Slot {
    uint64_t hash;
    size_t at;
    uint32_t size;
    int row;  // -1: empty
  };

  void follow(const MultiTable& table) {
    if (table.rowCount() < rows_) drop();
    std::string key;
    for (; rows_ < table.rowCount(); ++rows_) {
      keyOf_(table, rows_, key);
      insert(key, rows_);
    }
  }
  // Keeps the first row of each key.
  void insert(const std::string& key, int row) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const uint64_t h = hashKey(key);
    for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.row < 0) {
        slot = Slot{h, keys_.size(), static_cast<uint32_t>(key.size()), row};
        keys_.append(key);
        ++used_;
        return;
      }
      if (slot.hash == h && slot.size == key.size() &&
          bytescan::sameBytes(keys_.data() + slot.at, key.data(), key.size()))
        return;
    }
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{0, 0, 0, -1});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.row < 0) continue;
      size_t i = static_cast<size_t>(s.hash) & mask_;
      while (slots_[i].row >= 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  KeyOf keyOf_;
  std::vector<Slot> slots_;
  std::string keys_;
  size_t mask_ = 0;
  size_t used_ = 0;
  int rows_ = 0;
};

void packageKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, pkgcol::kDbId), cellAt(t, r, pkgcol::kCompany), cellAt(t, r, pkgcol::kProduct),
          cellAt(t, r, pkgcol::kPrice));
}
void swShortKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, swcol::kDbId), cellAt(t, r, swcol::kGubun));
}
void swLongKey(const DataTable& t, int r, std::string& key) {
  makeKey(key, cellAt(t, r, swcol::kDbId), cellAt(t, r, swcol::kGubun), cellAt(t, r, swcol::kDispCompany),
          cellAt(t, r, swcol::kDispProduct), cellAt(t, r, swcol::kPrice));
}
// Registered and hand-added programs are counted by their identity.
void listKey(const DataTable& t, int r, std::string& key) {
  IdentityKey::assign(key, cellAt(t, r, listcol::kCompany), cellAt(t, r, listcol::kProduct),
                      cellAt(t, r, listcol::kVersion), cellAt(t, r, listcol::kOriginal));
}

void appendNumber(std::string& out, long long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

// Where an audit's "#SWLIST" holds the cells that adding it to the totals
// reads (-1: a column it lacks).
struct ProgramColumns {
  int dbId, company, product, version, original, exeFile, dispCompany, dispProduct, price, folder;
  static ProgramColumns of(const MultiTable& audit) {
    return {audit.findColumn(col::kDbId),         audit.findColumn(col::kCompany),
            audit.findColumn(col::kProduct),      audit.findColumn(col::kVersion),
            audit.findColumn(col::kOriginalFile), audit.findColumn(col::kExeFile),
            audit.findColumn(col::kDispCompany),  audit.findColumn(col::kDispProduct),
            audit.findColumn(col::kPrice),        audit.findColumn(col::kPath)};
  }
};

// Adds 1 to the COUNT cell of a row (a cell of the same length is changed
// where it stands).
void countUp(MultiTable& table, int row, size_t countColumn) {
  std::string_view count;
  if (row < 0 || row >= table.rowCount()) return;
  // The counts are every list's last column.
  if (countColumn + 1 == table.header().size() && table.incrementLastCell(row)) return;
  count = table.cellView(row, static_cast<int>(countColumn));
  std::string text;
  appendNumber(text, static_cast<long long>(AppUtil::toInt(count)) + 1);
  table.setCell(row, static_cast<int>(countColumn), std::move(text));
}

// Adds the cells (cut out of rows, or fixed texts without tabs) as one row.
int addJoined(MultiTable& table, std::initializer_list<std::string_view> cells) {
  return table.addCells(cells);
}

// One installation: the totals' row `found` counts one more (in `added`, for
// its COUNT cell to follow later), or (-1) the cells become a new row with the
// count 1. The row that gets the history row (its LIST_ID), or -1 when the
// table refuses the new row: it gets no history.
int countInstallation(MultiTable& totals, int found, std::vector<uint32_t>& added,
                      std::initializer_list<std::string_view> cells) {
  if (found >= 0) {
    if (static_cast<size_t>(found) >= added.size()) added.resize(static_cast<size_t>(found) + 1);
    ++added[static_cast<size_t>(found)];
    return found;
  }
  return addJoined(totals, cells);
}

// Writes the installations counted in `added` into the COUNT cells, as many
// countUp() calls would, and empties it.
void applyCounts(MultiTable& table, std::vector<uint32_t>& added, size_t countColumn) {
  const size_t rows = std::min(added.size(), static_cast<size_t>(table.rowCount()));
  for (size_t r = 0; r < rows; ++r) {
    uint32_t n = added[r];
    if (n == 0) continue;
    const int row = static_cast<int>(r);
    const long long now = AppUtil::toInt(table.cellView(row, static_cast<int>(countColumn)));
    // Each call adds one to the count's number, as long as the number stays
    // in range: the last one gives the sum.
    if (now + n - 1 <= INT_MAX) {
      std::string text;
      appendNumber(text, now + n);
      table.setCell(row, static_cast<int>(countColumn), std::move(text));
      continue;
    }
    for (; n > 0; --n) countUp(table, row, countColumn);
  }
  std::vector<uint32_t>().swap(added);
}

// The package list as the aggregation looks at it: each suite's wanted
// components (distinct DB_IDs with how often the suite names them), the
// suites that want each DB_ID, and the first edition row for each pair of
// package and edition key.
struct PackageIndex {
  struct Suite {
    std::string dbId, company, product;
    std::vector<std::pair<int, int>> wanted;  // component number, times wanted
  };
  const PackageFile* source = nullptr;
  int suiteRows = -1, editionRows = -1;
  std::vector<Suite> suites;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return static_cast<size_t>(hashKey(text)); }
  };
  std::unordered_map<std::string, int, TextHash, std::equal_to<>>
      componentOf;                                    // DB_ID text -> component number
  std::vector<std::vector<int>> wantedBy;             // component number -> suite rows, ascending
  std::unordered_map<std::string, int> firstEdition;  // (PACKAGE_ID, SUIT) -> "#SUB" row
  std::vector<int> emptyKeySuites;                    // suites that have an edition with an empty SUIT

  // `p` and `s` are the package's "#PACKAGE" and "#SUB" tables.
  bool fits(const PackageFile& package, const DataTable& p, const DataTable& s) const {
    return source == &package && p.rowCount() == suiteRows && s.rowCount() == editionRows;
  }

  void build(PackageFile& package) {
    *this = PackageIndex();
    source = &package;
    DataTable* p = package.table(PackageFile::kPackage);
    DataTable* s = package.table(PackageFile::kSub);
    if (p == nullptr || s == nullptr) return;
    suiteRows = p->rowCount();
    editionRows = s->rowCount();
    std::string key;
    for (int i = 0; i < s->rowCount(); ++i)
      firstEdition.try_emplace(makeKey(key, s->cell(i, col::kPackageId), s->cell(i, col::kSuit)), i);
    suites.resize(static_cast<size_t>(suiteRows));
    StringList pieces;
    for (int r = 0; r < suiteRows; ++r) {
      Suite& suite = suites[static_cast<size_t>(r)];
      suite.dbId = p->cell(r, col::kDbId);
      suite.company = p->cell(r, col::kCompany);
      suite.product = p->cell(r, col::kProduct);
      AppUtil::split(p->cell(r, col::kSuit), ";", pieces);
      for (const std::string& piece : pieces) {
        auto [it, added] = componentOf.try_emplace(piece, static_cast<int>(wantedBy.size()));
        if (added) wantedBy.emplace_back();
        const int component = it->second;
        auto w = std::find_if(suite.wanted.begin(), suite.wanted.end(),
                              [component](const auto& e) { return e.first == component; });
        if (w != suite.wanted.end()) {
          ++w->second;
        } else {
          suite.wanted.emplace_back(component, 1);
          wantedBy[static_cast<size_t>(component)].push_back(r);
        }
      }
      if (firstEdition.count(makeKey(key, suite.dbId, std::string_view())) != 0) emptyKeySuites.push_back(r);
    }
  }
};

}  // namespace

struct TlsFile::Indexes {
  FirstRowIndex packages{packageKey};
  FirstRowIndex swShort{swShortKey};
  FirstRowIndex swLong{swLongKey};
  FirstRowIndex keys{listKey};
  FirstRowIndex adds{listKey};
  PackageIndex packageList;
  // Room that packageSuites() keeps for the next audit: the audit's rows of
  // each component (those of `touchedComponents` not empty) and the suites
  // that may claim them.
  std::vector<std::vector<int>> rowsOfComponent;
  std::vector<int> touchedComponents, candidates;

  // History rows for each (STATUS, LIST_ID), in history order: by number
  // for a STATUS of one digit 0-3 and a LIST_ID in plain decimal (as the
  // aggregation writes them), by text for any other pair.
  static constexpr int kStatuses = 4;
  static constexpr int kMaxListId = 1 << 24;
  std::vector<std::vector<int>> byNumber[kStatuses];
  std::unordered_map<std::string, std::vector<int>> byText;
  int historyRows = 0;

  // STATUS and LIST_ID as numbers, when they are in the form that the
  // numbered lists hold.
  static bool numbered(std::string_view status, std::string_view listId, int& s, int& id) {
    if (status.size() != 1 || status[0] < '0' || status[0] >= '0' + kStatuses) return false;
    if (listId.empty() || listId.size() > 8 || (listId.size() > 1 && listId[0] == '0')) return false;
    int v = 0;
    for (char c : listId) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v >= kMaxListId) return false;
    s = status[0] - '0';
    id = v;
    return true;
  }

  void clearHistory() {
    for (auto& lists : byNumber) std::vector<std::vector<int>>().swap(lists);
    byText.clear();
    historyRows = 0;
  }

  void followHistory(const MultiTable& table) {
    if (table.rowCount() < historyRows) clearHistory();
    std::string key;
    int s = 0, id = 0;
    for (; historyRows < table.rowCount(); ++historyRows) {
      const std::string_view status = cellAt(table, historyRows, histcol::kStatus),
                             listId = cellAt(table, historyRows, histcol::kListId);
      if (numbered(status, listId, s, id)) {
        std::vector<std::vector<int>>& lists = byNumber[s];
        if (static_cast<size_t>(id) >= lists.size()) lists.resize(static_cast<size_t>(id) + 1);
        lists[static_cast<size_t>(id)].push_back(historyRows);
      } else {
        byText[makeKey(key, status, listId)].push_back(historyRows);
      }
    }
  }

  const std::vector<int>* rowsOf(std::string_view status, std::string_view listId) const {
    int s = 0, id = 0;
    if (numbered(status, listId, s, id))
      return static_cast<size_t>(id) < byNumber[s].size() ? &byNumber[s][static_cast<size_t>(id)] : nullptr;
    std::string key;
    auto it = byText.find(makeKey(key, status, listId));
    return it == byText.end() ? nullptr : &it->second;
  }
};

TlsFile::TlsFile()
    : header_("#HEADER", "QuorvantaVer"),
      packages_("#PACKAGE", "DB_ID\tCOMPANY\tPRODUCT\tPRICE\tCOUNT"),
      swList_(
          "#SWLIST",
          "DB_ID\tGUBUN\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\tCOUNT"),
      keyList_("#KEYLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT"),
      addList_("#ADDLIST", "COMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tCOUNT"),
      userInfo_("#USERINFO", "GROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tMANAGE_NO"),
      history_("#PCHISTORY", "STATUS\tLIST_ID\tUSERINFO_ID\tEXE_FILE\tPATH"),
      indexes_(std::make_unique<Indexes>()) {}

TlsFile::~TlsFile() = default;

std::string TlsFile::folder() {
  return platform::path::join(platform::path::join(AppUtil::instance().appFolder(), "CheckOut"), "TLS");
}

DataTable* TlsFile::table(std::string_view name) {
  for (DataTable* t : std::initializer_list<DataTable*>{&header_, &packages_, &swList_, &keyList_, &addList_,
                                                        &userInfo_, &history_}) {
    if (t->name() != name) continue;
    if (t == &history_) flushHistory();
    if (t != &header_ && t != &userInfo_) flushCounts();
    return t;
  }
  return nullptr;
}

bool TlsFile::load(const std::string& path) { return readStream(path, "TLS", false); }

bool TlsFile::loadLists(const std::string& path) {
  return readSections(path, "TLS", {true, true, true, true, true, false, false});
}

bool TlsFile::countRows(const std::string& path, std::vector<int>& counts) {
  return countStream(path, counts);
}

bool TlsFile::save(const std::string& path) {
  if (records_.empty()) return writeStream(path, "TLS");
  flushCounts();
  // writeStream() as it writes the sections, the history's records written
  // from the records themselves.
  setLoaded(false);
  SafeFile file;
  int err = file.open(path);
  if (err == 0) {
    TextStream stream(TextStream::intoSafeFile, &file);
    writeSections(stream, {&header_, &packages_, &swList_, &keyList_, &addList_, &userInfo_}, true);
    std::string& out = stream.out();
    auto place = [&stream] {
      const size_t at = stream.position();
      return at > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(at);
    };
    out += startMarker(history_.name());
    out += "\r\n";
    history_.setSectionStart(place());
    for (int i = 0; i < history_.rowCount(); ++i) {
      history_.appendRowText(i, out);
      out += "\r\n";
      stream.spill();
    }
    for (size_t i = 0; i < records_.size(); ++i) {
      records_.appendRow(i, out);
      out += "\r\n";
      stream.spill();
    }
    out += endMarker(history_.name());
    out += "\r\n";
    history_.setSectionEnd(place());
    stream.flush();
    err = file.commit();
  }
  if (err != 0) {
    Logger::instance().write("TLS CREATE FAIL : " + platform::errorText(err));
    return false;
  }
  setLoaded(true);
  setPath(path);
  return true;
}

void TlsFile::dropIndexes() {
  flushHistory();
  indexes_ = std::make_unique<Indexes>();
}

void TlsFile::flushCounts() const {
  applyCounts(packages_, added_[kPackageCounts], pkgcol::kCount);
  applyCounts(swList_, added_[kSwCounts], swcol::kCount);
  applyCounts(keyList_, added_[kKeyCounts], listcol::kCount);
  applyCounts(addList_, added_[kAddCounts], listcol::kCount);
}

void TlsFile::flushHistory() const {
  if (!records_.empty()) records_.moveInto(history_);
}

void TlsFile::addHistory(int status, int listId, int userIndex, std::string_view exeFile,
                         std::string_view path, uint64_t pairHash) {
  if (HistoryRecords::holds(status, listId, userIndex, path) && history_.header().size() == 5) {
    records_.add(status, listId, userIndex, exeFile, path, pairHash);
    return;
  }
  // A row without PATH is refused (and logged) wherever it would go: the
  // records before it may stay.
  if (!path.empty() || history_.header().size() != 5) flushHistory();
  char kind[1] = {static_cast<char>('0' + status)};
  char id[16], user[16];
  const char* idEnd = std::to_chars(id, id + sizeof id, listId).ptr;
  const char* userEnd = std::to_chars(user, user + sizeof user, userIndex).ptr;
  history_.addCells({std::string_view(kind, 1), std::string_view(id, static_cast<size_t>(idEnd - id)),
                     std::string_view(user, static_cast<size_t>(userEnd - user)), exeFile, path});
}

Sheet TlsFile::exportSheet() const {
  flushCounts();
  Sheet sheet;
  sheet.name = "TLS";
  sheet.addRow({codepage::ko("구분"), codepage::ko("저작권사"), codepage::ko("프로그램명"),
                codepage::ko("버전"), codepage::ko("원본파일명"), codepage::ko("설치갯수"),
                codepage::ko("비고")});
  auto line = [&sheet](std::string_view kind, std::string_view company, std::string_view product,
                       std::string_view version, std::string_view original, std::string_view count,
                       std::string_view remark) {
    sheet.addRow({kind, company, product, version, original});
    sheet.addCell(count, true);
    sheet.addCell(remark);
  };
  for (int r = 0; r < packages_.rowCount(); ++r)
    line("0", packages_.cell(r, col::kCompany), packages_.cell(r, col::kProduct), "-", "-",
         packages_.cell(r, col::kCount), "");
  for (int r = 0; r < swList_.rowCount(); ++r)
    line("1", swList_.cell(r, col::kDispCompany), swList_.cell(r, col::kDispProduct),
         swList_.cell(r, col::kVersion), swList_.cell(r, col::kOriginalFile), swList_.cell(r, col::kCount),
         swList_.cell(r, col::kGubun) == "2" ? "MAC" : "");
  for (const MultiTable* t : {&keyList_, &addList_}) {
    const char* kind = t == &keyList_ ? "2" : "3";
    for (int r = 0; r < t->rowCount(); ++r)
      line(kind, t->cell(r, col::kCompany), t->cell(r, col::kProduct), t->cell(r, col::kVersion),
           t->cell(r, col::kOriginalFile), t->cell(r, col::kCount), "");
  }
  return sheet;
}

bool TlsFile::exportText(const std::string& path) {
  int err = SafeFile::writeAll(path, exportSheet().tabText());
  if (err != 0) {
    Logger::instance().write("TLS EXCEL CREATE FAIL : " + platform::errorText(err));
    return false;
  }
  return true;
}

bool TlsFile::exportXlsx(const std::string& path) {
  std::string reason;
  if (xlsx::write(path, exportSheet(), reason) != 0) {
    Logger::instance().write("TLS EXCEL CREATE FAIL : " + reason);
    return false;
  }
  return true;
}

void TlsFile::historyOf(std::string_view status, std::string_view listId, std::vector<int>& userIndices,
                        StringList& exeFiles, StringList& paths) {
  userIndices.clear();
  exeFiles.clear();
  paths.clear();
  const std::vector<int>& rows = historyRows(status, listId);
  userIndices.reserve(rows.size());
  exeFiles.reserve(rows.size());
  paths.reserve(rows.size());
  for (int r : rows) {
    userIndices.push_back(AppUtil::toInt(cellAt(history_, r, histcol::kUserInfoId)));
    exeFiles.emplace_back(cellAt(history_, r, histcol::kExeFile));
    paths.emplace_back(cellAt(history_, r, histcol::kPath));
  }
}

const std::vector<int>& TlsFile::historyRows(std::string_view status, std::string_view listId) {
  static const std::vector<int> none;
  flushHistory();
  indexes_->followHistory(history_);
  const std::vector<int>* rows = indexes_->rowsOf(status, listId);
  return rows == nullptr ? none : *rows;
}

bool TlsFile::AddIPT(const std::string& path, PackageFile* package) {
  IptFile ipt;
  if (!ipt.load(path)) {
    Logger::instance().write("AddIPT FAIL : " + codepage::nativeToCp949(path));
    return false;
  }
  return addAudit(ipt, package);
}

bool TlsFile::addAudit(IptFile& ipt, PackageFile* package) {
  const int user = userInfo_.addRowText(ipt.userInfo().rowText(0), "\t");
  if (user < 0) return false;

  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  const std::string_view origin = windows ? "1" : "2";
  if (windows && package != nullptr) Packaging(ipt.swList(), user, *package);

  MultiTable& audit = ipt.swList();
  const auto [dbId, company, product, version, original, exeFile, dispCompany, dispProduct, price, folder] =
      ProgramColumns::of(audit);
  std::string key;
  // Each audit row is cut into its cells once.
  std::vector<std::string_view> cells;
  auto cellIn = [&cells](int column) {
    return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                                     : std::string_view();
  };
  for (int i = 0; i < audit.rowCount(); ++i) {
    audit.rowCells(i, cells);
    auto at = cellIn;
    // A Windows checklist program is one row whatever its names; the
    // operating-system entries and Mac programs are told apart by name and
    // price as well.
    const bool byNames = !windows || at(dbId) == "0";
    const int j = byNames ? indexes_->swLong.find(swList_, makeKey(key, at(dbId), origin, at(dispCompany),
                                                                   at(dispProduct), at(price)))
                          : indexes_->swShort.find(swList_, makeKey(key, at(dbId), origin));
    const int listId = countInstallation(swList_, j, added_[kSwCounts],
                                         {at(dbId), origin, at(company), at(product), at(version),
                                          at(original), at(dispCompany), at(dispProduct), at(price), "1"});
    if (listId >= 0)
      addHistory(1, listId, user, at(exeFile), at(folder), HistoryRecords::pairHash(at(exeFile), at(folder)));
  }

  if (windows) {
    struct Pass {
      MultiTable& audit;
      MultiTable& totals;
      std::vector<uint32_t>& added;
      FirstRowIndex& index;
      int status;
    };
    for (const Pass& pass : {Pass{ipt.keyList(), keyList_, added_[kKeyCounts], indexes_->keys, 2},
                             Pass{ipt.addList(), addList_, added_[kAddCounts], indexes_->adds, 3}}) {
      MultiTable& list = pass.audit;
      const int c = list.findColumn(IdentityKey::kColumns[0]), p = list.findColumn(IdentityKey::kColumns[1]),
                v = list.findColumn(IdentityKey::kColumns[2]), o = list.findColumn(IdentityKey::kColumns[3]),
                e = list.findColumn(col::kExeFile), f = list.findColumn(col::kPath);
      for (int i = 0; i < list.rowCount(); ++i) {
        list.rowCells(i, cells);
        auto at = cellIn;
        const int j = pass.index.find(pass.totals, IdentityKey::assign(key, at(c), at(p), at(v), at(o)));
        const int listId = countInstallation(pass.totals, j, pass.added, {at(c), at(p), at(v), at(o), "1"});
        if (listId >= 0)
          addHistory(pass.status, listId, user, at(e), at(f), HistoryRecords::pairHash(at(e), at(f)));
      }
    }
  }
  return true;
}

namespace {

// Cuts `line` at tabs onto `cells`; false when a cell is empty (the line
// then is not held as it stands).
bool cutLine(std::string_view line, std::vector<std::string_view>& cells) {
  const char* start = line.data();
  const char* end = start + line.size();
  for (;;) {
    const char* tab = nextTab(start, end);
    if (tab == start) return false;
    cells.emplace_back(start, static_cast<size_t>(tab - start));
    if (tab == end) return true;
    start = tab + 1;
  }
}

}  // namespace

void TlsFile::prepare(const IptFile& ipt, Prepared& out) {
  out.ready = false;
  out.keys.clear();
  out.cells.clear();
  // Cuts every row of `list` into out.cells; false when a row is not held
  // as the file's text or lacks cells.
  auto cut = [&out](const MultiTable& list, Prepared::List& rows) {
    rows.rows.clear();
    rows.width = list.header().size();
    rows.rows.reserve(static_cast<size_t>(list.rowCount()));
    for (int i = 0; i < list.rowCount(); ++i) {
      const std::string_view bytes = list.rowBytes(i);
      if (bytes.empty()) return false;
      const size_t at = out.cells.size();
      const char* start = bytes.data();
      const char* end = start + bytes.size();
      for (;;) {
        const char* tab = nextTab(start, end);
        out.cells.emplace_back(start, static_cast<size_t>(tab - start));
        if (tab == end) break;
        start = tab + 1;
      }
      if (out.cells.size() - at != rows.width) return false;
      rows.rows.push_back(Prepared::Row{0, 0, 0, static_cast<uint32_t>(at), 0});
    }
    return true;
  };
  out.cells.reserve(static_cast<size_t>(ipt.swList().rowCount()) * ipt.swList().header().size() +
                    static_cast<size_t>(ipt.keyList().rowCount()) * ipt.keyList().header().size() +
                    static_cast<size_t>(ipt.addList().rowCount()) * ipt.addList().header().size());
  if (!cut(ipt.swList(), out.sw)) return;
  if (ipt.headerTable().cell(0, "QuorvantaVer") != "6" &&
      (!cut(ipt.keyList(), out.keyList) || !cut(ipt.addList(), out.addList)))
    return;
  makeKeys(ipt, out);
}

bool TlsFile::prepareBytes(const std::shared_ptr<std::string>& bytes, IptFile& ipt, Prepared& out) {
  out.ready = false;
  out.keys.clear();
  out.cells.clear();
  const std::string_view data(*bytes);
  const std::vector<DataTable*> tables = ipt.sections();
  if (!sectioned::findPlaces(data, tables)) return false;
  for (size_t s = 0; s < tables.size(); ++s) {
    DataTable& t = *tables[s];
    Prepared::List* rows = &t == &ipt.swList()    ? &out.sw
                           : &t == &ipt.keyList() ? &out.keyList
                           : &t == &ipt.addList() ? &out.addList
                                                  : nullptr;
    if (rows == nullptr) {
      // The one-row sections as the reader reads them, as long as it would
      // log nothing.
      LogHold hold;
      sectioned::addSectionRows(bytes, t, "IPT", nullptr, s);
      if (hold.held() != 0) return false;
      continue;
    }
    auto& list = static_cast<MultiTable&>(t);
    rows->rows.clear();
    rows->width = list.header().size();
    bool plain = true;
    // The lines first, so that the table's row list is made once.
    std::vector<std::string_view> lines;
    sectioned::forEachRowLine(data, t, [&](std::string_view line) {
      if (!plain) return;
      const size_t at = out.cells.size();
      // A line with a CR inside comes as a copy: the reader's own way.
      plain = line.data() >= data.data() && line.data() + line.size() <= data.data() + data.size() &&
              !line.empty() && cutLine(line, out.cells) && out.cells.size() - at == rows->width;
      if (!plain) return;
      rows->rows.push_back(Prepared::Row{0, 0, 0, static_cast<uint32_t>(at), 0});
      lines.push_back(line);
    });
    if (!plain) return false;
    list.reserveRows(lines.size());
    for (std::string_view line : lines)
      if (list.addBufferCells(bytes, line, rows->width) < 0) return false;
  }
  makeKeys(ipt, out);
  return true;
}

void TlsFile::makeKeys(const IptFile& ipt, Prepared& out) {
  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  const std::string_view origin = windows ? "1" : "2";
  std::string key;
  auto cellOf = [&out](const Prepared::List& rows, const Prepared::Row& row, int column) {
    return column >= 0 && static_cast<size_t>(column) < rows.width
               ? out.cells[row.cellsAt + static_cast<size_t>(column)]
               : std::string_view();
  };
  auto keep = [&out](Prepared::Row& row, const std::string& k) {
    row.hash = hashKey(k);
    row.keyAt = static_cast<uint32_t>(out.keys.size());
    row.keySize = static_cast<uint32_t>(k.size());
    out.keys.append(k);
  };

  const MultiTable& audit = ipt.swList();
  out.keys.reserve((out.sw.rows.size() + out.keyList.rows.size() + out.addList.rows.size()) * 32);
  const int dbId = audit.findColumn(col::kDbId), dispCompany = audit.findColumn(col::kDispCompany),
            dispProduct = audit.findColumn(col::kDispProduct), price = audit.findColumn(col::kPrice),
            exeFile = audit.findColumn(col::kExeFile), folder = audit.findColumn(col::kPath);
  for (Prepared::Row& row : out.sw.rows) {
    row.pairHash = HistoryRecords::pairHash(cellOf(out.sw, row, exeFile), cellOf(out.sw, row, folder));
    const std::string_view id = cellOf(out.sw, row, dbId);
    if (!windows || id == "0")
      makeKey(key, id, origin, cellOf(out.sw, row, dispCompany), cellOf(out.sw, row, dispProduct),
              cellOf(out.sw, row, price));
    else
      makeKey(key, id, origin);
    keep(row, key);
  }
  if (windows) {
    for (auto [list, rows] : {std::pair<const MultiTable*, Prepared::List*>{&ipt.keyList(), &out.keyList},
                              std::pair<const MultiTable*, Prepared::List*>{&ipt.addList(), &out.addList}}) {
      const int c = list->findColumn(IdentityKey::kColumns[0]),
                p = list->findColumn(IdentityKey::kColumns[1]),
                v = list->findColumn(IdentityKey::kColumns[2]),
                o = list->findColumn(IdentityKey::kColumns[3]), e = list->findColumn(col::kExeFile),
                f = list->findColumn(col::kPath);
      for (Prepared::Row& row : rows->rows) {
        row.pairHash = HistoryRecords::pairHash(cellOf(*rows, row, e), cellOf(*rows, row, f));
        keep(row, IdentityKey::assign(key, cellOf(*rows, row, c), cellOf(*rows, row, p),
                                      cellOf(*rows, row, v), cellOf(*rows, row, o)));
      }
    }
  }
  out.ready = true;
}

bool TlsFile::addAudit(IptFile& ipt, PackageFile* package, const Prepared& prepared) {
  if (!prepared.ready) return addAudit(ipt, package);
  const int user = userInfo_.addRowText(ipt.userInfo().rowText(0), "\t");
  if (user < 0) return false;

  const bool windows = ipt.headerTable().cell(0, "QuorvantaVer") != "6";
  const std::string_view origin = windows ? "1" : "2";
  std::vector<char> claimed;
  if (windows && package != nullptr) packageSuites(ipt.swList(), user, *package, claimed, &prepared);

  const MultiTable& audit = ipt.swList();
  const auto [dbId, company, product, version, original, exeFile, dispCompany, dispProduct, price, folder] =
      ProgramColumns::of(audit);
  const Prepared::List& sw = prepared.sw;
  for (size_t i = 0; i < sw.rows.size(); ++i) {
    if (i < claimed.size() && claimed[i]) continue;
    const Prepared::Row& row = sw.rows[i];
    auto at = [&](int column) {
      return column >= 0 && static_cast<size_t>(column) < sw.width
                 ? prepared.cells[row.cellsAt + static_cast<size_t>(column)]
                 : std::string_view();
    };
    const std::string_view key(prepared.keys.data() + row.keyAt, row.keySize);
    const bool byNames = !windows || at(dbId) == "0";
    const int j = byNames ? indexes_->swLong.find(swList_, key, row.hash)
                          : indexes_->swShort.find(swList_, key, row.hash);
    const int listId = countInstallation(swList_, j, added_[kSwCounts],
                                         {at(dbId), origin, at(company), at(product), at(version),
                                          at(original), at(dispCompany), at(dispProduct), at(price), "1"});
    if (listId >= 0) addHistory(1, listId, user, at(exeFile), at(folder), row.pairHash);
  }

  if (windows) {
    struct Pass {
      const MultiTable& audit;
      const Prepared::List& rows;
      MultiTable& totals;
      std::vector<uint32_t>& added;
      FirstRowIndex& index;
      int status;
    };
    for (const Pass& pass :
         {Pass{ipt.keyList(), prepared.keyList, keyList_, added_[kKeyCounts], indexes_->keys, 2},
          Pass{ipt.addList(), prepared.addList, addList_, added_[kAddCounts], indexes_->adds, 3}}) {
      const MultiTable& list = pass.audit;
      const int c = list.findColumn(IdentityKey::kColumns[0]), p = list.findColumn(IdentityKey::kColumns[1]),
                v = list.findColumn(IdentityKey::kColumns[2]), o = list.findColumn(IdentityKey::kColumns[3]),
                e = list.findColumn(col::kExeFile), f = list.findColumn(col::kPath);
      for (const Prepared::Row& row : pass.rows.rows) {
        auto at = [&](int column) {
          return column >= 0 && static_cast<size_t>(column) < pass.rows.width
                     ? prepared.cells[row.cellsAt + static_cast<size_t>(column)]
                     : std::string_view();
        };
        const std::string_view key(prepared.keys.data() + row.keyAt, row.keySize);
        const int j = pass.index.find(pass.totals, key, row.hash);
        const int listId = countInstallation(pass.totals, j, pass.added, {at(c), at(p), at(v), at(o), "1"});
        if (listId >= 0) addHistory(pass.status, listId, user, at(e), at(f), row.pairHash);
      }
    }
  }
  return true;
}

void TlsFile::Packaging(MultiTable& auditSwList, int userIndex, PackageFile& package) {
  std::vector<char> claimed;
  packageSuites(auditSwList, userIndex, package, claimed);
}

void TlsFile::packageSuites(MultiTable& auditSwList, int userIndex, PackageFile& package,
                            std::vector<char>& claimedRows, const Prepared* prepared) {
  claimedRows.clear();
  DataTable* editions = package.table(PackageFile::kSub);
  DataTable* suites = package.table(PackageFile::kPackage);
  if (editions == nullptr || suites == nullptr) return;
  PackageIndex& index = indexes_->packageList;
  if (!index.fits(package, *suites, *editions)) index.build(package);

  const int dbIdColumn = auditSwList.findColumn(col::kDbId);
  const int exeColumn = auditSwList.findColumn(col::kExeFile);
  const int pathColumn = auditSwList.findColumn(col::kPath);
  const int rows = auditSwList.rowCount();
  // The DB_IDs from the prepared cells where there are any (the same rows,
  // not yet changed).
  const bool cut = prepared != nullptr && dbIdColumn >= 0 &&
                   prepared->sw.rows.size() == static_cast<size_t>(rows) &&
                   static_cast<size_t>(dbIdColumn) < prepared->sw.width;
  auto dbIdOf = [&](int j) {
    return cut ? prepared->cells[prepared->sw.rows[static_cast<size_t>(j)].cellsAt +
                                 static_cast<size_t>(dbIdColumn)]
               : auditSwList.cellView(j, dbIdColumn);
  };

  // The audit's rows of each wanted component, ascending, and the suites that
  // could claim any of them (in the package list's order); the lists are
  // kept from audit to audit, emptied first.
  std::vector<std::vector<int>>& rowsOf = indexes_->rowsOfComponent;
  std::vector<int>& touched = indexes_->touchedComponents;
  if (rowsOf.size() < index.wantedBy.size()) rowsOf.resize(index.wantedBy.size());
  for (int c : touched) rowsOf[static_cast<size_t>(c)].clear();
  touched.clear();
  std::vector<int>& candidates = indexes_->candidates;
  candidates.assign(index.emptyKeySuites.begin(), index.emptyKeySuites.end());
  for (int j = 0; j < rows; ++j) {
    auto it = index.componentOf.find(dbIdOf(j));
    if (it == index.componentOf.end()) continue;
    std::vector<int>& list = rowsOf[static_cast<size_t>(it->second)];
    if (list.empty()) {
      const auto& wanting = index.wantedBy[static_cast<size_t>(it->second)];
      candidates.insert(candidates.end(), wanting.begin(), wanting.end());
      touched.push_back(it->second);
    }
    list.push_back(j);
  }
  if (candidates.empty()) return;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  std::vector<char> claimed(static_cast<size_t>(rows), 0);
  std::vector<int> matched;
  StringList matchedIds;
  std::string key;
  for (int r : candidates) {
    const PackageIndex::Suite& suite = index.suites[static_cast<size_t>(r)];
    // Each wanted DB_ID claims the first rows not yet claimed, as many as the
    // suite names it.
    matched.clear();
    for (const auto& [component, times] : suite.wanted) {
      const std::vector<int>& list = rowsOf[static_cast<size_t>(component)];
      int left = times;
      for (int j : list) {
        if (left == 0) break;
        if (claimed[static_cast<size_t>(j)]) continue;
        matched.push_back(j);
        --left;
      }
    }
    std::sort(matched.begin(), matched.end());
    matchedIds.clear();
    for (int j : matched) matchedIds.emplace_back(auditSwList.cellView(j, dbIdColumn));
    AppUtil::sortNumericTexts(matchedIds, true);
    std::string editionKey;
    for (const std::string& id : matchedIds) {
      editionKey += id;
      editionKey += ';';
    }
    auto edition = index.firstEdition.find(makeKey(key, suite.dbId, editionKey));
    if (edition == index.firstEdition.end()) continue;

    const int i = edition->second;
    std::string product = suite.product;
    const std::string name = editions->cell(i, col::kName);
    if (!name.empty() && name != "-") product += "(" + name + ")";
    const std::string price = editions->cell(i, col::kPrice);
    int k = indexes_->packages.find(packages_, makeKey(key, suite.dbId, suite.company, product, price));
    if (k >= 0) {
      std::vector<uint32_t>& added = added_[kPackageCounts];
      if (static_cast<size_t>(k) >= added.size()) added.resize(static_cast<size_t>(k) + 1);
      ++added[static_cast<size_t>(k)];
    } else {
      k = addJoined(packages_, {suite.dbId, suite.company, product, price, "1"});
    }

    for (auto j = matched.rbegin(); j != matched.rend(); ++j) {
      if (k >= 0) {
        const std::string_view exe = auditSwList.cellView(*j, exeColumn),
                               where = auditSwList.cellView(*j, pathColumn);
        addHistory(0, k, userIndex, exe, where, HistoryRecords::pairHash(exe, where));
      }
      claimed[static_cast<size_t>(*j)] = 1;
    }
  }

  // The claimed rows go, highest index first, so the others keep their places
  // until they are removed.
  for (int j = rows - 1; j >= 0; --j) {
    if (!claimed[static_cast<size_t>(j)]) continue;
    if (!auditSwList.removeRow(j)) Logger::instance().write("Packaging : SwList Delete Fail !!!");
  }
  claimedRows.swap(claimed);
}

void TlsFile::orderByVendor() {
  flushCounts();
  const int rows = swList_.rowCount();
  // Where each row ends up after the exchanges that bring the listed
  // vendors' rows to the front.
  std::vector<int> at(static_cast<size_t>(rows));  // position -> original row
  for (int i = 0; i < rows; ++i) at[static_cast<size_t>(i)] = i;
  int front = 0;
  bool moved = false;
  for (int r = 0; r < rows; ++r) {
    if (!isListedVendor(swList_.cell(r, col::kDispCompany))) continue;
    if (r != front) {
      swList_.swapRows(front, r);
      std::swap(at[static_cast<size_t>(front)], at[static_cast<size_t>(r)]);
      moved = true;
    }
    ++front;
  }
  if (!moved) return;
  std::vector<int> newPlace(static_cast<size_t>(rows));
  for (int pos = 0; pos < rows; ++pos) newPlace[static_cast<size_t>(at[static_cast<size_t>(pos)])] = pos;

  // One pass over the history: a "#SWLIST" LIST_ID that names a row (written
  // as the row's decimal text) follows the row.
  const int listIdColumn = static_cast<int>(histcol::kListId);
  // The history written again row by row, its old bytes let go as it goes.
  const bool rewritten = history_.rewriteRows([&](std::string_view text, std::string& out) {
    if (text.size() > 2 && text[0] == '1' && text[1] == '\t') {
      const size_t tab = text.find('\t', 2);
      const std::string_view listId =
          text.substr(2, tab == std::string_view::npos ? std::string_view::npos : tab - 2);
      int old = 0;
      const auto [end, error] = std::from_chars(listId.data(), listId.data() + listId.size(), old);
      if (!listId.empty() && listId[0] >= '0' && listId[0] <= '9' && error == std::errc() &&
          end == listId.data() + listId.size() && old >= 0 && old < rows &&
          (listId.size() == 1 || listId[0] != '0')) {
        const int place = newPlace[static_cast<size_t>(old)];
        if (place != old) {
          char digits[16];
          const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, place).ptr;
          out.append("1\t");
          out.append(digits, static_cast<size_t>(digitsEnd - digits));
          if (tab != std::string_view::npos) out.append(text.substr(tab));
          return;
        }
      }
    }
    out.append(text);
  });
  for (int h = 0; !rewritten && h < history_.rowCount(); ++h) {
    // Only the first two cells are read (from the row's bytes where it is
    // held as they are).
    std::string_view listId;
    const std::string_view bytes = history_.rowBytes(h);
    if (!bytes.empty()) {
      if (bytes.size() < 3 || bytes[0] != '1' || bytes[1] != '\t') continue;
      listId = bytes.substr(2, bytes.find('\t', 2) - 2);
    } else {
      if (cellAt(history_, h, histcol::kStatus) != "1") continue;
      listId = cellAt(history_, h, histcol::kListId);
    }
    if (listId.empty() || listId[0] < '0' || listId[0] > '9') continue;
    int old = 0;
    const auto [end, error] = std::from_chars(listId.data(), listId.data() + listId.size(), old);
    // Only a row number in its plain decimal form names a row.
    if (error != std::errc() || end != listId.data() + listId.size() || old < 0 || old >= rows ||
        (listId.size() > 1 && listId[0] == '0'))
      continue;
    const int place = newPlace[static_cast<size_t>(old)];
    if (place != old) history_.setCell(h, listIdColumn, AppUtil::intToText(place));
  }
  // The records after the rows: their numbers change where they stand.
  records_.remapListIds(1, newPlace);
  indexes_->swShort.drop();
  indexes_->swLong.drop();
  indexes_->clearHistory();
}
