#include "audit/HiveReader.h"

#include <algorithm>
#include <cstring>

namespace hive {

namespace {

// The hive's cells follow the 4 KiB base block; their offsets count from it.
constexpr uint64_t kBinsStart = 4096;
// A value's data larger than this is kept in segments ("db") from format 1.4.
constexpr uint32_t kSegment = 16344;
constexpr size_t kKeyHeader = 0x4C;
// Bins are whole 4 KiB pages; a bin larger than one page holds a large cell,
// never larger than the largest value data read and its segment list.
constexpr uint64_t kPage = 4096;
constexpr uint64_t kBinHeader = 32;
constexpr int kMaxBinPages = static_cast<int>((kMaxValueData + 65536) / kPage);

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A name stored in one byte a character (the "compressed" names): Latin-1.
std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) appendUtf8(out, c);
  return out;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The hash that an "lh" list keeps of each subkey's name: over the name's
// characters in capitals (only told here for ASCII names; others need the
// system's own table of capitals).
uint32_t nameHash(std::string_view asciiName) {
  uint32_t hash = 0;
  for (unsigned char c : asciiName) hash = hash * 37 + (c >= 'a' && c <= 'z' ? c - 32u : c);
  return hash;
}

// Registry names ignore letter case; the names looked up are ASCII.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string utf16ToUtf8(std::string_view bytes) {
  std::string out;
  const size_t n = bytes.size() / 2;
  auto at = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = at(i);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && at(i + 1) >= 0xDC00 && at(i + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (at(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string text(const Value& value) { return utf16ToUtf8(value.data); }

bool dword(const Value& value, uint32_t& out) {
  if (value.type != kDword || value.data.size() != 4) return false;
  out = u32(reinterpret_cast<const unsigned char*>(value.data.data()));
  return true;
}

Hive::Hive(const pe::ByteSource& source) : source_(source) {
  unsigned char base[48];
  if (source_.size() < kBinsStart + 32 || !read(0, base, sizeof base)) return;
  if (std::memcmp(base, "regf", 4) != 0 || u32(base + 20) != 1) return;
  minor_ = static_cast<uint16_t>(u32(base + 24));
  unsigned char header[0x50];
  const Key root = u32(base + 36);
  if (keyHeader(root, header)) root_ = root;
}

// Every cell the tree points to must be there: any failure here is damage.
bool Hive::cell(uint32_t offset, Cell& out) const {
  if (offset == kNoKey || offset % 4 != 0) return damage();
  const uint64_t at = kBinsStart + offset;
  unsigned char sizeBytes[4];
  if (at + 4 > source_.size() || !read(at, sizeBytes, 4)) return damage();
  // An allocated cell has a negative size; a free one is no part of the tree.
  const int64_t size = static_cast<int32_t>(u32(sizeBytes));
  if (size >= 0 || -size < 8 || !withinBin(at, static_cast<uint64_t>(-size))) return damage();
  out.offset = at + 4;
  out.size = static_cast<uint32_t>(-size - 4);
  return true;
}

bool Hive::withinBin(uint64_t at, uint64_t size) const {
  if (at < kBinsStart || at + size > source_.size()) return false;
  const uint64_t place = at - kBinsStart;
  // The bin starts on the cell's page or an earlier one; its header names
  // its own place, which tells it from a cell's data that looks like one.
  uint64_t page = place & ~(kPage - 1);
  for (int step = 0; step <= kMaxBinPages; ++step) {
    unsigned char head[12];
    if (!read(kBinsStart + page, head, sizeof head)) return false;
    if (std::memcmp(head, "hbin", 4) == 0 && u32(head + 4) == page)
      return place >= page + kBinHeader && place + size <= page + u32(head + 8);
    if (page == 0) return false;
    page -= kPage;
  }
  return false;
}

bool Hive::keyHeader(Key key, unsigned char (&header)[0x50]) const {
  Cell c;
  if (!cell(key, c)) return false;
  if (c.size < kKeyHeader || !read(c.offset, header, kKeyHeader)) return damage();
  if (header[0] != 'n' || header[1] != 'k') return damage();
  return kKeyHeader + u16(header + 0x48) <= c.size || damage();
}

std::string Hive::name(Key key) const {
  unsigned char header[0x50];
  if (key == kNoKey || !keyHeader(key, header)) return "";
  const uint16_t length = u16(header + 0x48);
  std::string bytes(length, '\0');
  Cell c;
  if (!cell(key, c)) return "";
  if (!read(c.offset + kKeyHeader, bytes.data(), length)) {
    damage();
    return "";
  }
  return (u16(header + 2) & 0x20) != 0 ? latin1ToUtf8(bytes) : utf16ToUtf8(bytes);
}

bool Hive::listInto(uint32_t list, int depth, std::vector<std::pair<std::string, Key>>& out) const {
  Cell c;
  unsigned char head[4];
  if (!cell(list, c)) return false;
  if (c.size < 4 || !read(c.offset, head, 4)) return damage();
  const uint32_t count = u16(head + 2);
  const bool indexRoot = head[0] == 'r' && head[1] == 'i';
  const bool leaf = head[0] == 'l' && head[1] == 'i';
  const bool nameHint = head[0] == 'l' && head[1] == 'f';
  const bool hashed = head[0] == 'l' && head[1] == 'h';
  if (!indexRoot && !leaf && !nameHint && !hashed) return damage();
  const uint32_t width = nameHint || hashed ? 8 : 4;
  if (4 + static_cast<uint64_t>(count) * width > c.size) return damage();
  std::string entries(static_cast<size_t>(count) * width, '\0');
  if (count != 0 && !read(c.offset + 4, entries.data(), entries.size())) return damage();
  const auto* p = reinterpret_cast<const unsigned char*>(entries.data());
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = u32(p + i * width);
    if (indexRoot) {
      // An index root points to leaves only, never to another index root.
      if (depth > 0) return damage();
      if (!listInto(offset, depth + 1, out)) return false;
      continue;
    }
    if (out.size() >= kMaxListed) return false;
    unsigned char header[0x50];
    if (!keyHeader(offset, header)) return false;
    std::string childName = name(offset);
    // A hash that does not fit the name: one of them is damaged. The entry
    // still stands, as the key says.
    if (hashed && isAscii(childName) && nameHash(childName) != u32(p + i * width + 4)) damage();
    out.emplace_back(std::move(childName), offset);
  }
  return true;
}

bool Hive::subkeys(Key key, std::vector<std::pair<std::string, Key>>& out) const {
  out.clear();
  unsigned char header[0x50];
  if (key == kNoKey || !keyHeader(key, header)) return false;
  const uint32_t count = u32(header + 0x14);
  if (count == 0) return true;
  if (!listInto(u32(header + 0x1C), 0, out)) return false;
  // The key counts its subkeys; a list that holds another number is damaged.
  return out.size() == count || damage();
}

Key Hive::child(Key key, std::string_view wanted) const {
  if (key == kNoKey) return kNoKey;
  std::vector<std::pair<std::string, Key>> children;
  subkeys(key, children);  // a damaged list still offers what was read
  for (const auto& [childName, childKey] : children)
    if (sameName(childName, wanted)) return childKey;
  return kNoKey;
}

Key Hive::find(Key from, std::string_view path) const {
  Key key = from;
  while (key != kNoKey && !path.empty()) {
    const size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    if (!part.empty()) key = child(key, part);
  }
  return key;
}

bool Hive::valueData(uint32_t length, uint32_t offset, std::string& out) const {
  out.clear();
  if ((length & 0x80000000u) != 0) {
    // Up to four bytes stand in the offset field itself.
    const uint32_t n = length & 0x7FFFFFFFu;
    if (n > 4) return damage();
    for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<char>((offset >> (8 * i)) & 0xFF));
    return true;
  }
  if (length == 0) return true;
  if (length > kMaxValueData) return false;
  Cell c;
  if (!cell(offset, c)) return false;
  unsigned char head[8];
  if (minor_ >= 4 && length > kSegment && c.size >= 8 && read(c.offset, head, 8) && head[0] == 'd' &&
      head[1] == 'b') {
    // In segments: a list of cells, each holding up to kSegment bytes.
    const uint32_t segments = u16(head + 2);
    Cell list;
    if (!cell(u32(head + 4), list)) return false;
    if (static_cast<uint64_t>(segments) * 4 > list.size) return damage();
    std::string offsets(static_cast<size_t>(segments) * 4, '\0');
    if (!read(list.offset, offsets.data(), offsets.size())) return damage();
    out.reserve(length);
    for (uint32_t i = 0; i < segments && out.size() < length; ++i) {
      Cell part;
      const size_t had = out.size();
      if (!cell(u32(reinterpret_cast<const unsigned char*>(offsets.data()) + 4 * i), part)) {
        out.clear();
        return false;
      }
      const uint32_t take = std::min<uint32_t>({kSegment, part.size, static_cast<uint32_t>(length - had)});
      out.resize(had + take);
      if (!read(part.offset, out.data() + had, take)) {
        out.clear();
        return damage();
      }
    }
    if (out.size() != length) {
      out.clear();
      return damage();
    }
    return true;
  }
  if (c.size < length) return damage();
  out.resize(length);
  if (!read(c.offset, out.data(), length)) {
    out.clear();
    return damage();
  }
  return true;
}

bool Hive::readValue(uint32_t offset, bool withData, Value& out) const {
  out = Value();
  Cell c;
  unsigned char head[20];
  if (!cell(offset, c)) return false;
  if (c.size < sizeof head || !read(c.offset, head, sizeof head)) return damage();
  if (head[0] != 'v' || head[1] != 'k') return damage();
  const uint16_t nameLength = u16(head + 2);
  if (sizeof head + static_cast<uint64_t>(nameLength) > c.size) return damage();
  std::string bytes(nameLength, '\0');
  if (nameLength != 0 && !read(c.offset + sizeof head, bytes.data(), nameLength)) return damage();
  out.name = (u16(head + 16) & 1) != 0 ? latin1ToUtf8(bytes) : utf16ToUtf8(bytes);
  out.type = u32(head + 12);
  return !withData || valueData(u32(head + 4), u32(head + 8), out.data);
}

bool Hive::values(Key key, std::vector<Value>& out) const {
  out.clear();
  unsigned char header[0x50];
  if (key == kNoKey || !keyHeader(key, header)) return false;
  const uint32_t count = u32(header + 0x24);
  if (count == 0) return true;
  Cell list;
  if (count > kMaxListed || !cell(u32(header + 0x28), list)) return false;
  if (static_cast<uint64_t>(count) * 4 > list.size) return damage();
  std::string offsets(static_cast<size_t>(count) * 4, '\0');
  if (!read(list.offset, offsets.data(), offsets.size())) return damage();
  for (uint32_t i = 0; i < count; ++i) {
    Value v;
    if (!readValue(u32(reinterpret_cast<const unsigned char*>(offsets.data()) + 4 * i), true, v))
      return false;
    out.push_back(std::move(v));
  }
  return true;
}

bool Hive::value(Key key, std::string_view wanted, Value& out) const {
  out = Value();
  unsigned char header[0x50];
  if (key == kNoKey || !keyHeader(key, header)) return false;
  const uint32_t count = u32(header + 0x24);
  if (count == 0) return false;
  Cell list;
  if (count > kMaxListed || !cell(u32(header + 0x28), list)) return false;
  if (static_cast<uint64_t>(count) * 4 > list.size) return damage();
  std::string offsets(static_cast<size_t>(count) * 4, '\0');
  if (!read(list.offset, offsets.data(), offsets.size())) return damage();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = u32(reinterpret_cast<const unsigned char*>(offsets.data()) + 4 * i);
    Value v;
    if (!readValue(offset, false, v) || !sameName(v.name, wanted)) continue;
    return readValue(offset, true, out);
  }
  return false;
}

}  // namespace hive
