/*
 * Builds a registry hive file in memory from a tree of keys and values, and finds places in a
 * finished one so that tests can damage chosen bytes. The setters merely grow the tree; bytes()
 * turns its present state into a 4096-byte header and one bin of cells. The shared security cell
 * is written first, because every key refers to it, and then writeNode() goes down the tree from
 * the root. keyAt() and valueAt() walk the finished bytes the same way and rely on the layout
 * written here.
 */
#include "HiveBuilder.h"

#include <algorithm>
#include <cstring>

namespace {

// Registry names are compared without regard to case. The casts matter: toupper() is undefined for
// negative values, which bytes from 0x80 up may be as plain char.
bool sameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Decides how a name is stored: one byte per character if this holds, otherwise UTF-16.
bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Writes little-endian over bytes that must already exist; the string does not grow.
void put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The cells of the one bin, each aligned to 8 bytes; offsets count from the
// bin's start, as the hive's offsets do.
class Cells {
 public:
  // The first 32 bytes are kept for the bin's header, which bytes() fills in last, so the first
  // cell has offset 32.
  Cells() : bin_(32, '\0') {}
  // A cell for `size` data bytes, zero-filled; its offset.
  uint32_t add(size_t size) {
    // Four bytes for the cell's size, then rounded up to 8: 20 data bytes take 24, 21 take 32.
    const size_t total = (size + 4 + 7) & ~size_t(7);
    const uint32_t offset = static_cast<uint32_t>(bin_.size());
    bin_.append(total, '\0');
    // A negative size marks the cell as in use.
    put32(bin_, offset, static_cast<uint32_t>(-static_cast<int32_t>(total)));
    return offset;
  }
  uint32_t add(const std::string& data) {
    const uint32_t offset = add(data.size());
    std::memcpy(&bin_[offset + 4], data.data(), data.size());
    return offset;
  }
  // The data of the cell at `offset`.
  char* data(uint32_t offset) { return &bin_[offset + 4]; }
  std::string& bin() { return bin_; }

 private:
  std::string bin_;
};

struct Writer {
  Cells cells;
  uint32_t security = 0;

  // Writes the data first and then the value's record that refers to it, and returns the record's
  // offset. The size of the data decides between three ways to store it.
  uint32_t writeValue(const std::string& name, uint32_t type, const std::string& data) {
    const bool compressed = ascii(name);
    const std::string nameBytes = compressed ? name : HiveBuilder::utf16(name);
    std::string vk(20 + nameBytes.size(), '\0');
    vk[0] = 'v';
    vk[1] = 'k';
    put16(vk, 2, static_cast<uint32_t>(nameBytes.size()));
    put32(vk, 12, type);
    put16(vk, 16, compressed ? 1 : 0);
    std::memcpy(&vk[20], nameBytes.data(), nameBytes.size());
    if (data.size() <= 4) {
      // Up to four bytes sit in the offset field itself, and the top bit of the length says so.
      // The DWORD 10 gives the length 0x80000004 and the field 0x0000000A.
      put32(vk, 4, 0x80000000u | static_cast<uint32_t>(data.size()));
      uint32_t inline_ = 0;
      for (size_t i = 0; i < data.size(); ++i)
        inline_ |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
      put32(vk, 8, inline_);
    } else if (data.size() <= 16344) {
      put32(vk, 4, static_cast<uint32_t>(data.size()));
      put32(vk, 8, cells.add(data));
    } else {
      // Longer data is split into segments whose offsets go into a list, and the value refers to a
      // "db" record that points to that list. 40000 bytes make three segments: 16344, 16344 and
      // 7312.
      put32(vk, 4, static_cast<uint32_t>(data.size()));
      std::string list;
      for (size_t at = 0; at < data.size(); at += 16344) {
        // A segment's cell keeps four bytes beyond its data, as the system's do
        // (16344 bytes of data in a cell of 16352).
        const uint32_t segment = cells.add(data.substr(at, 16344) + std::string(4, '\0'));
        list.append(4, '\0');
        put32(list, list.size() - 4, segment);
      }
      std::string db(8, '\0');
      db[0] = 'd';
      db[1] = 'b';
      put16(db, 2, static_cast<uint32_t>(list.size() / 4));
      put32(db, 4, cells.add(list));
      put32(vk, 8, cells.add(db));
    }
    return cells.add(vk);
  }
};

}  // namespace

// Gives little-endian UTF-16 without a byte order mark or a closing zero; setString() adds the
// zero. The input must be valid UTF-8, though a sequence cut off at the end does not read past it.
std::string HiveBuilder::utf16(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      len = 2;
    }
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto unit = [&out](uint32_t u) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    };
    if (cp >= 0x10000) {
      // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives D83D
      // and DE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Walks the path and creates each key that is missing. Names match in any letter case and keep the
// spelling they were first given. Empty parts are skipped, so an empty path is the root and a
// trailing backslash does no harm.
HiveBuilder::Node& HiveBuilder::at(const std::string& path) {
  Node* node = &root_;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t cut = path.find('\\', pos);
    if (cut == std::string::npos) cut = path.size();
    const std::string part = path.substr(pos, cut - pos);
    pos = cut + 1;
    if (part.empty()) continue;
    auto it = std::find_if(node->children.begin(), node->children.end(),
                           [&](const Node& n) { return sameNoCase(n.name, part); });
    if (it == node->children.end()) {
      node->children.push_back(Node{part, {}, {}});
      node = &node->children.back();
    } else {
      node = &*it;
    }
  }
  return *node;
}

void HiveBuilder::key(const std::string& path) { at(path); }

void HiveBuilder::setBytes(const std::string& path, const std::string& name, uint32_t type,
                           const std::string& data) {
  Node& node = at(path);
  // Setting a name again replaces its type and data in place, so a key never holds two values of
  // one name.
  for (auto& v : node.values)
    if (sameNoCase(v.first, name)) {
      v.second = {type, data};
      return;
    }
  node.values.push_back({name, {type, data}});
}

void HiveBuilder::setString(const std::string& path, const std::string& name, const std::string& utf8,
                            uint32_t type) {
  // The closing zero is part of the stored data and counts in its length.
  setBytes(path, name, type, utf16(utf8) + std::string(2, '\0'));
}

void HiveBuilder::setDword(const std::string& path, const std::string& name, uint32_t value) {
  std::string data(4, '\0');
  put32(data, 0, value);
  setBytes(path, name, 4, data);
}

namespace {

// Points to a key's name and values instead of copying them, so the tree it was made from must
// outlive it.
struct NodeView {
  const std::string* name;
  const std::vector<std::pair<std::string, std::pair<uint32_t, std::string>>>* values;
  std::vector<NodeView> children;
};

// Writes a key with everything below it and returns the offset of its cell. The cell is reserved
// first, because the children store its offset as their parent; its counts and lists are filled in
// at the end, when they are known.
uint32_t writeNode(Writer& w, const NodeView& node, uint32_t parent, bool isRoot) {
  const bool compressed = ascii(*node.name);
  const std::string nameBytes = compressed ? *node.name : HiveBuilder::utf16(*node.name);
  const uint32_t self = w.cells.add(0x4C + nameBytes.size());
  {
    char* nk = w.cells.data(self);
    std::string head(0x4C, '\0');
    head[0] = 'n';
    head[1] = 'k';
    put16(head, 2, (isRoot ? 0x2C : 0) | (compressed ? 0x20 : 0));
    put32(head, 0x10, parent);
    // 0xFFFFFFFF stands for "no list"; a key without subkeys or values keeps it.
    put32(head, 0x1C, 0xFFFFFFFFu);
    put32(head, 0x20, 0xFFFFFFFFu);
    put32(head, 0x28, 0xFFFFFFFFu);
    put32(head, 0x2C, w.security);
    put32(head, 0x30, 0xFFFFFFFFu);
    put16(head, 0x48, static_cast<uint32_t>(nameBytes.size()));
    std::memcpy(nk, head.data(), head.size());
    std::memcpy(nk + 0x4C, nameBytes.data(), nameBytes.size());
  }
  // Subkeys sorted by their names in capitals, as the system keeps them.
  std::vector<const NodeView*> sorted;
  for (const NodeView& c : node.children) sorted.push_back(&c);
  std::sort(sorted.begin(), sorted.end(),
            [](const NodeView* a, const NodeView* b) { return upper(*a->name) < upper(*b->name); });
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // offset, hash
  uint32_t maxName = 0;
  for (const NodeView* c : sorted) {
    uint32_t hash = 0;
    // The hash is taken over the name in capitals: "AB" gives 65 * 37 + 66 = 2471.
    for (unsigned char ch : upper(*c->name)) hash = hash * 37 + ch;
    entries.push_back({writeNode(w, *c, self, false), hash});
    // Name lengths are given as in UTF-16, two bytes a character, even if the name is stored in
    // single bytes.
    maxName = std::max<uint32_t>(maxName, static_cast<uint32_t>(c->name->size() * 2));
  }
  uint32_t list = 0xFFFFFFFFu;
  if (!entries.empty()) {
    std::string lh(4 + entries.size() * 8, '\0');
    lh[0] = 'l';
    lh[1] = 'h';
    put16(lh, 2, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      put32(lh, 4 + i * 8, entries[i].first);
      put32(lh, 8 + i * 8, entries[i].second);
    }
    list = w.cells.add(lh);
  }
  uint32_t valueList = 0xFFFFFFFFu;
  uint32_t maxValueName = 0, maxData = 0;
  if (!node.values->empty()) {
    std::string offsets(node.values->size() * 4, '\0');
    for (size_t i = 0; i < node.values->size(); ++i) {
      const auto& v = (*node.values)[i];
      put32(offsets, i * 4, w.writeValue(v.first, v.second.first, v.second.second));
      maxValueName = std::max<uint32_t>(maxValueName, static_cast<uint32_t>(v.first.size() * 2));
      maxData = std::max<uint32_t>(maxData, static_cast<uint32_t>(v.second.second.size()));
    }
    valueList = w.cells.add(offsets);
  }
  // The address is fetched again because the cells added since may have moved the bin; a pointer
  // from before the children were written would be stale.
  char* nk = w.cells.data(self);
  std::string head(nk, 0x4C);
  put32(head, 0x14, static_cast<uint32_t>(entries.size()));
  put32(head, 0x1C, list);
  put32(head, 0x24, static_cast<uint32_t>(node.values->size()));
  put32(head, 0x28, valueList);
  put32(head, 0x34, maxName);
  put32(head, 0x3C, maxValueName);
  put32(head, 0x40, maxData);
  std::memcpy(w.cells.data(self), head.data(), head.size());
  return self;
}

template <typename N>
NodeView viewOf(const N& node) {
  NodeView v{&node.name, &node.values, {}};
  for (const N& c : node.children) v.children.push_back(viewOf(c));
  return v;
}

}  // namespace

// The tree itself is left unchanged, so a builder can be written, extended and written again.
std::string HiveBuilder::bytes(const std::string& rootName) const {
  Writer w;
  // One security cell that every key shares: an empty self-relative
  // descriptor, its list pointing to itself.
  {
    std::string sk(20 + 20, '\0');
    sk[0] = 's';
    sk[1] = 'k';
    put32(sk, 12, 1);   // reference count (set below)
    put32(sk, 16, 20);  // descriptor size
    sk[20] = 1;         // revision
    put16(sk, 22, 0x8000);
    w.security = w.cells.add(sk);
    // The links to itself need the cell's own offset, so they can be set only after it was added.
    // The first 4 skips the cell's size.
    put32(w.cells.bin(), w.security + 4 + 4, w.security);
    put32(w.cells.bin(), w.security + 4 + 8, w.security);
  }
  // The views point into this copy, which therefore has to live until writeNode() returns.
  Node root = root_;
  root.name = rootName;
  const uint32_t rootOffset = writeNode(w, viewOf(root), 0xFFFFFFFFu, true);
  // The key count shares the one security cell.
  std::string& bin = w.cells.bin();
  uint32_t keys = 0;
  std::vector<const Node*> stack = {&root};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    ++keys;
    for (const Node& c : n->children) stack.push_back(&c);
  }
  put32(bin, w.security + 4 + 12, keys);
  // The rest of the bin is one free cell; the bin is a whole number of 4 KiB pages.
  size_t size = (bin.size() + 8 + 4095) & ~size_t(4095);
  // The 8 added above ensures room for a free cell. A bin of 5000 bytes grows to 8192 with 3192
  // free; one of 4088 grows to 4096 with 8 free.
  const size_t free = size - bin.size();
  const size_t at = bin.size();
  bin.append(free, '\0');
  // A positive size marks the cell as free.
  put32(bin, at, static_cast<uint32_t>(free));
  std::memcpy(&bin[0], "hbin", 4);
  put32(bin, 4, 0);
  put32(bin, 8, static_cast<uint32_t>(size));

  std::string base(4096, '\0');
  std::memcpy(&base[0], "regf", 4);
  // The two sequence numbers are equal, which marks a hive that was written completely.
  put32(base, 4, 1);
  put32(base, 8, 1);
  put32(base, 20, 1);
  put32(base, 24, 5);
  put32(base, 28, 0);
  put32(base, 32, 1);
  put32(base, 36, rootOffset);
  put32(base, 40, static_cast<uint32_t>(size));
  put32(base, 44, 1);
  // The checksum covers the 127 words before it, so it must come after every other header field.
  // Damage done behind the header leaves it valid.
  uint32_t sum = 0;
  for (size_t i = 0; i < 508; i += 4)
    sum ^= static_cast<uint32_t>(static_cast<unsigned char>(base[i])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(base[i + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(base[i + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(base[i + 3])) << 24);
  // 0 and 0xFFFFFFFF are not used as checksums; the format replaces them by their neighbours.
  if (sum == 0) sum = 1;
  if (sum == 0xFFFFFFFFu) sum = 0xFFFFFFFEu;
  put32(base, 508, sum);
  return base + bin;
}

uint32_t HiveBuilder::get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

void HiveBuilder::set32(std::string& bytes, size_t at, uint32_t value) { put32(bytes, at, value); }

namespace {

// The file position of the data of the cell at `offset`.
size_t cellData(uint32_t offset) { return 4096 + static_cast<size_t>(offset) + 4; }

// The name of `length16at` bytes (a 16-bit length) that starts at `at`.
std::string nameAt(const std::string& b, size_t at, size_t length16at) {
  const size_t length = static_cast<unsigned char>(b[length16at]) |
                        (static_cast<size_t>(static_cast<unsigned char>(b[length16at + 1])) << 8);
  // A name that would run past the end of the file gives an empty text instead of an exception.
  return at + length <= b.size() ? b.substr(at, length) : std::string();
}

}  // namespace

// Returns the file position of the key's record, where its "nk" signature stands, or npos if a
// part of the path is missing. The hive should be an intact one from bytes(), as offsets are
// followed without a check.
size_t HiveBuilder::keyAt(const std::string& hive, const std::string& path) {
  uint32_t key = get32(hive, 36);
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t cut = path.find('\\', pos);
    if (cut == std::string::npos) cut = path.size();
    const std::string part = path.substr(pos, cut - pos);
    pos = cut + 1;
    if (part.empty()) continue;
    const size_t nk = cellData(key);
    const uint32_t count = get32(hive, nk + 0x14);
    // Without subkeys the field holds 0xFFFFFFFF, which must not be followed; the loop below then
    // does not run.
    const size_t list = count == 0 ? 0 : cellData(get32(hive, nk + 0x1C));
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
      // Four bytes of signature and count come first, then eight for each entry: offset and hash.
      const uint32_t child = get32(hive, list + 4 + 8 * i);
      const size_t at = cellData(child);
      found = sameNoCase(nameAt(hive, at + 0x4C, at + 0x48), part);
      if (found) key = child;
    }
    if (!found) return std::string::npos;
  }
  return cellData(key);
}

// Returns the file position of the value's record, not of its data; the data's offset is 8 bytes
// into it. An empty name finds the default value.
size_t HiveBuilder::valueAt(const std::string& hive, const std::string& path, const std::string& name) {
  const size_t nk = keyAt(hive, path);
  if (nk == std::string::npos) return nk;
  const uint32_t count = get32(hive, nk + 0x24);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t vk = cellData(get32(hive, cellData(get32(hive, nk + 0x28)) + 4 * i));
    if (sameNoCase(nameAt(hive, vk + 20, vk + 2), name)) return vk;
  }
  return std::string::npos;
}
