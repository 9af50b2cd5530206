// The registry hive reader over small hive files that HiveBuilder writes;
// on Linux the same files are read with the system's hive library too, which
// must see what the reader sees, and the reader must read what the library
// writes.
#include <gtest/gtest.h>

#include <algorithm>

#include "HiveBuilder.h"
#include "TestSupport.h"
#include "audit/HiveReader.h"

#ifdef QUORVANTA_HAVE_HIVEX
#include <hivex.h>
#endif

using namespace testing_support;

namespace {

// HiveBuilder::utf16 adds no terminator, so the two zero bytes are put on here: "a" becomes 61 00
// 00 00.
std::string utf16z(const std::string& utf8) { return HiveBuilder::utf16(utf8) + std::string(2, '\0'); }

// Value data as hex, a long one as its length, its first bytes and a sum.
std::string shortHex(std::string_view data) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  // The loop variable is unsigned so that a byte of 0x80 or more can't become a negative index
  // into the digits; 0xA5 gives index 10 and then 5, "a5". substr stops at the end of shorter data
  // by itself.
  for (unsigned char c : data.substr(0, 24)) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // Data that differs only after byte 24 must still give different lines, so the length and a sum
  // over all bytes follow. The factor 131 makes the order count: the bytes 1, 2 add up to 133, but
  // 2, 1 to 263. The sum wraps at 64 bits, which is harmless since both dumps use this function.
  if (data.size() > 24) {
    uint64_t sum = 0;
    for (unsigned char c : data) sum = sum * 131 + c;
    hex += "...(" + std::to_string(data.size()) + " bytes, " + std::to_string(sum) + ")";
  }
  return hex;
}

// The first line where two dumps differ, for a short failure message.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Runs to the end of the longer dump, so a dump that merely stops early is reported against
  // "(none)". An empty result means equal, which is why callers compare it with "".
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "line " + std::to_string(i) + ": " + x + " <> " + y;
  }
  return "";
}

// Every key below `key` as "path" lines and its values as "path|name|type|hex" lines.
std::vector<std::string> dump(const hive::Hive& h, hive::Key key, const std::string& path,
                              bool whole = true) {
  // A key's own line comes first, then its values, then each subtree in the order the reader
  // gives. dumpWithLibrary keeps the same order and line format, since firstDifference compares
  // line by line.
  std::vector<std::string> lines{path};
  std::vector<hive::Value> values;
  // The read stands left of the || so that it runs in either mode. With `whole` false a failed
  // read is accepted, and whatever it left in the vector is still dumped, as the tests on damaged
  // hives need.
  EXPECT_TRUE(h.values(key, values) || !whole) << path;
  for (const hive::Value& v : values) {
    lines.push_back(path + "|" + v.name + "|" + std::to_string(v.type) + "|" + shortHex(v.data));
  }
  std::vector<std::pair<std::string, hive::Key>> children;
  EXPECT_TRUE(h.subkeys(key, children) || !whole) << path;
  for (const auto& [name, child] : children) {
    // The root is dumped with an empty path, so the paths below it start with a backslash, as in
    // "\Microsoft\Windows". No visited keys are remembered here: the recursion ends only where
    // subkeys gives no more children.
    auto more = dump(h, child, path + "\\" + name, whole);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

// Gives one value of each storage form: "Tiny" has 2 bytes and fits in the value cell, the strings
// take a cell of their own, and "Large" has 40003 bytes, past the 16344 limit, so it is split into
// segments. Its ending "end" shows whether the last segment is joined at the right place and
// length. The App Paths keys are added out of order, so their sorting is tested too.
HiveBuilder sample() {
  HiveBuilder b;
  const std::string appPaths = "Microsoft\\Windows\\CurrentVersion\\App Paths";
  b.setString(appPaths + "\\wixlight.exe", "", "%ProgramFiles%\\WiX\\wixlight.exe", hive::kExpandString);
  b.setString(appPaths + "\\wixlight.exe", "Path", "C:\\Program Files\\WiX");
  b.setString(appPaths + "\\Candle.exe", "", "\"C:\\Tools\\Wix Tools\\wixcandle.exe\"");
  b.setString(appPaths + "\\한글.exe", "", "C:\\프로그램\\한글.exe");
  b.setString("Microsoft\\Windows NT\\CurrentVersion", "ProductName", "Windows 10 Pro");
  b.setDword("Microsoft\\Windows NT\\CurrentVersion", "CurrentMajorVersionNumber", 10);
  b.setBytes("Microsoft\\Windows NT\\CurrentVersion", "Tiny", 3, "ab");
  b.setBytes("Microsoft\\Windows NT\\CurrentVersion", "Large", 3, std::string(40000, 'x') + "end");
  // Numbers without leading zeros make the sorted order differ from the order of creation: k10
  // comes before k2.
  for (int i = 0; i < 40; ++i) b.key("Many\\k" + std::to_string(i));
  b.key("Empty");
  return b;
}

TEST(HiveReader, ReadsKeysAndValuesOfEveryForm) {
  const std::string bytes = sample().bytes();
  pe::MemorySource source(bytes);
  hive::Hive h(source);
  ASSERT_TRUE(h.valid());
  // The path is spelled in other capitals than sample() used, because lookups must ignore case.
  const hive::Key app = h.find(h.root(), "MICROSOFT\\windows\\CurrentVersion\\App Paths");
  ASSERT_NE(app, hive::kNoKey);
  std::vector<std::pair<std::string, hive::Key>> children;
  ASSERT_TRUE(h.subkeys(app, children));
  std::vector<std::string> names;
  for (const auto& c : children) names.push_back(c.first);
  // In the order the system keeps: by the names in capitals.
  EXPECT_EQ(names, (std::vector<std::string>{"Candle.exe", "wixlight.exe", "한글.exe"}));

  struct Case {
    const char* key;
    const char* name;
    uint32_t type;
    std::string text;
  };
  const Case cases[] = {
      {"App Paths\\WIXLIGHT.EXE", "", hive::kExpandString, "%ProgramFiles%\\WiX\\wixlight.exe"},
      {"App Paths\\wixlight.exe", "path", hive::kString, "C:\\Program Files\\WiX"},
      {"App Paths\\candle.exe", "", hive::kString, "\"C:\\Tools\\Wix Tools\\wixcandle.exe\""},
      {"App Paths\\한글.exe", "", hive::kString, "C:\\프로그램\\한글.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Drops the 10 characters of "App Paths\", as `app` is already that key and child takes a
    // single name: "App Paths\candle.exe" leaves "candle.exe". A new row needs the same prefix.
    const std::string path = std::string(c.key).substr(10);
    hive::Value v;
    ASSERT_TRUE(h.value(h.child(app, path), c.name, v));
    EXPECT_EQ(v.type, c.type);
    // The text of an expandable string comes back as stored, with %ProgramFiles% still in it.
    EXPECT_EQ(hive::text(v), c.text);
  }
  const hive::Key cv = h.find(h.root(), "Microsoft\\Windows NT\\CurrentVersion");
  hive::Value v;
  uint32_t n = 0;
  ASSERT_TRUE(h.value(cv, "CurrentMajorVersionNumber", v));
  EXPECT_TRUE(hive::dword(v, n));
  EXPECT_EQ(n, 10u);
  ASSERT_TRUE(h.value(cv, "Tiny", v));  // kept in the value cell itself
  EXPECT_EQ(v.data, "ab");
  ASSERT_TRUE(h.value(cv, "Large", v));  // in segments
  EXPECT_EQ(v.data, std::string(40000, 'x') + "end");
  EXPECT_FALSE(h.value(cv, "Missing", v));
  // This key has named values but no default one, so the empty name must not match any of the
  // others.
  EXPECT_FALSE(h.value(cv, "", v));
  EXPECT_EQ(h.find(h.root(), "Microsoft\\Nothing"), hive::kNoKey);
  // `children` still holds the three App Paths keys here, so a count of 40 also shows that subkeys
  // replaces the old content and doesn't append to it.
  ASSERT_TRUE(h.subkeys(h.child(h.root(), "Many"), children));
  EXPECT_EQ(children.size(), 40u);
  // A key without subkeys is a successful read with an empty list, unlike a failed read, which
  // returns false.
  ASSERT_TRUE(h.subkeys(h.child(h.root(), "Empty"), children));
  EXPECT_TRUE(children.empty());
}

TEST(HiveReader, TextsStopAtTheirZeroAndKeepEveryCharacter) {
  struct Case {
    const char* label;
    std::string data;
    std::string text;
  };
  // The surrogate row holds the units D800 and 0061; the unpaired first one becomes U+FFFD, which
  // is EF BF BD in UTF-8. Its length of 4 is given because the data has zeros in it, and the
  // literal is split because "\xD8a" would be read as one escape. The row before it is U+1F600,
  // stored as the pair D83D DE00.
  const Case cases[] = {
      {"zero-terminated", utf16z("C:\\a.exe"), "C:\\a.exe"},
      {"no zero", HiveBuilder::utf16("abc"), "abc"},
      {"text after the zero", utf16z("a") + HiveBuilder::utf16("junk"), "a"},
      {"odd byte at the end", HiveBuilder::utf16("ab") + "x", "ab"},
      {"beyond the basic plane", utf16z("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80"},
      {"lone surrogate",
       std::string("\x00\xD8"
                   "a\x00",
                   4),
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The value is filled by hand, so text() is tested alone, also on data that
    // HiveBuilder::setString wouldn't write.
    hive::Value v;
    v.type = hive::kString;
    v.data = c.data;
    EXPECT_EQ(hive::text(v), c.text);
  }
}

// Damage of every kind reads as missing, never as a crash.
TEST(HiveReader, ADamagedHiveReadsAsMissing) {
  const std::string good = sample().bytes();
  // Replaces as many bytes as it is given, so the file keeps its length and all other offsets stay
  // right.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // The root key's cell offset stands at byte 36 and counts from the first bin at 4096. Only its
  // two low bytes are read, so the root must lie below 65536: the bytes 20 00 give 32, a cell at
  // 4128 in the file.
  const uint32_t root = static_cast<unsigned char>(good[36]) | (static_cast<unsigned char>(good[37]) << 8);
  struct Case {
    const char* label;
    std::string bytes;
  };
  // A cell starts with its size, negative while in use, so writing the positive 0x60 makes the
  // root's cell a free one. The key's signature follows those 4 bytes, hence the + 4 in the last
  // row.
  const Case broken[] = {
      {"empty", ""},
      {"base block only", good.substr(0, 4096)},
      {"no signature", with(0, "regx")},
      {"another major version", with(20, std::string("\x02\0\0\0", 4))},
      {"root beyond the file", with(36, std::string("\xF0\xFF\xFF\x7F", 4))},
      {"root on a free cell", with(4096 + root, std::string("\x60\0\0\0", 4))},
      {"root not a key", with(4096 + root + 4, "xx")},
  };
  for (const Case& c : broken) {
    SCOPED_TRACE(c.label);
    pe::MemorySource source(c.bytes);
    hive::Hive h(source);
    EXPECT_FALSE(h.valid());
    // The lookups are made on the refused hive on purpose: a caller that doesn't ask valid() must
    // get "not there".
    EXPECT_EQ(h.find(h.root(), "Microsoft"), hive::kNoKey);
    hive::Value v;
    EXPECT_FALSE(h.value(h.root(), "", v));
  }
  // Every byte of the bins overwritten in turn, and the file cut at every
  // 97th byte: whatever reads must not crash or loop.
  for (size_t at = 4096; at < good.size(); at += 7) {
    // Each round starts from the good bytes, so damage doesn't add up. XOR with a value other than
    // zero changes any byte, and the step of 7 reaches every position within the 8-byte cell
    // alignment over the rounds.
    std::string s = good;
    s[at] = static_cast<char>(s[at] ^ 0xA5);
    pe::MemorySource source(s);
    hive::Hive h(source);
    if (h.valid()) dump(h, h.root(), "", false);
  }
  for (size_t cut = 4096; cut < good.size(); cut += 97) {
    const std::string s = good.substr(0, cut);
    pe::MemorySource source(s);
    hive::Hive h(source);
    // Demands a result only for cuts below 8192, where less than one 4096-byte page of cells is
    // left and Many\k39 must not be found in a valid hive. For longer cuts the calls just have to
    // return.
    EXPECT_FALSE(h.valid() && h.find(h.root(), "Many\\k39") != hive::kNoKey && cut < 8192) << cut;
  }
}

// Damage inside the cells of a hive whose header is sound: what it touches
// reads as missing, and the hive says it met damage, so that an audit does
// not take it for a hive with fewer keys. A key or value that is simply not
// there is no damage.
TEST(HiveReader, DamageInsideTheCellsIsNoted) {
  const std::string good = sample().bytes();
  const std::string appPaths = "Microsoft\\Windows\\CurrentVersion\\App Paths";
  const std::string nt = "Microsoft\\Windows NT\\CurrentVersion";
  // keyAt and valueAt give the start of a cell's data, past its 4-byte size. The field offsets
  // below count from there.
  const size_t apps = HiveBuilder::keyAt(good, appPaths);
  const size_t candle = HiveBuilder::keyAt(good, appPaths + "\\Candle.exe");
  const size_t light = HiveBuilder::keyAt(good, appPaths + "\\wixlight.exe");
  const size_t ntKey = HiveBuilder::keyAt(good, nt);
  const size_t product = HiveBuilder::valueAt(good, nt, "ProductName");
  const size_t large = HiveBuilder::valueAt(good, nt, "Large");
  // The positions serve as indexes into the bytes below, so a failed search must end the test
  // here.
  ASSERT_NE(apps, std::string::npos);
  ASSERT_NE(candle, std::string::npos);
  ASSERT_NE(light, std::string::npos);
  ASSERT_NE(product, std::string::npos);
  ASSERT_NE(large, std::string::npos);
  // Offsets stored in a hive count from the first bin, and the cell's size comes before its data:
  // a stored 0x200 leads to 4096 + 512 + 4 = 4612.
  const size_t appsList = 4096 + HiveBuilder::get32(good, apps + 0x1C) + 4;
  const size_t largeDb = 4096 + HiveBuilder::get32(good, large + 8) + 4;
  // A multiple of 8, so it is refused for lying outside the file and not for its alignment, which
  // has a row of its own.
  const uint32_t outside = 0x7FFFFFF0u;
  // Bytes after the bin, for a cell that runs over its bin but not out of the file.
  const std::string padded = good + std::string(65536, '\0');
  const size_t candleCell = candle - 4;
  // A size that ends the cell 8 bytes past the bins: with 45056 bytes and the cell at 5000 it is
  // 40064, ending at 45064. Negated, it marks a cell in use that is too long; left positive, it
  // marks a free one.
  const uint32_t overrun = static_cast<uint32_t>(good.size() - candleCell + 8);

  struct Case {
    const char* label;
    std::string bytes;
    size_t at;
    std::string with;  // 4 bytes are a number (set32), else the bytes
    uint32_t number;
  };
  // Each row breaks one thing. The counts are wrong against what sample() wrote: App Paths has
  // three subkeys, so 5 and 0x40 (64) can't fit. In the list, signature and count take 4 bytes and
  // the first key's offset 4 more, which puts its hash at + 8. The name length FF 0F reads as
  // 4095.
  const Case cases[] = {
      {"subkey list offset out of the file", good, apps + 0x1C, "", outside},
      {"subkey list offset off the cells' alignment", good, apps + 0x1C, "",
       HiveBuilder::get32(good, apps + 0x1C) + 2},
      {"a key's cell size overrunning its bin", padded, candleCell, "", 0u - overrun},
      {"a key's cell marked free", good, candleCell, "", overrun},
      {"bad signature of a key (nk)", good, light, "xx", 0},
      {"bad signature of a value (vk)", good, product, "xx", 0},
      {"bad signature of a subkey list (lh)", good, appsList, "zz", 0},
      {"value data offset out of the file", good, product + 8, "", outside},
      {"value data longer than its cell", good, product + 4, "", 4000},
      {"segment list offset out of the file", good, largeDb + 4, "", outside},
      {"value count beyond its list", good, ntKey + 0x24, "", 1000},
      {"subkey count other than its list's", good, apps + 0x14, "", 5},
      {"subkey list count beyond its cell", good, appsList + 2, "\x40\x00", 0},
      {"a list hash that does not fit the name", good, appsList + 8, "", 12345},
      {"a key name longer than its cell", good, light + 0x48, "\xFF\x0F", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = c.bytes;
    if (c.with.empty())
      HiveBuilder::set32(bytes, c.at, c.number);
    else
      bytes.replace(c.at, c.with.size(), c.with);
    pe::MemorySource source(bytes);
    hive::Hive h(source);
    ASSERT_TRUE(h.valid());
    EXPECT_FALSE(h.damageSeen());  // the header alone reads well
    // Opening the hive doesn't visit these cells, so the whole tree is walked to reach the broken
    // one, with failed reads allowed.
    dump(h, h.root(), "", false);
    EXPECT_TRUE(h.damageSeen());
  }

  // Absent keys and values, an empty key and the limits read as none, and
  // no damage.
  pe::MemorySource source(good);
  hive::Hive h(source);
  ASSERT_TRUE(h.valid());
  dump(h, h.root(), "");  // every key and value of it read whole
  hive::Value v;
  EXPECT_EQ(h.find(h.root(), "Microsoft\\Nothing\\Deeper"), hive::kNoKey);
  // kNoKey may be passed on to every lookup and gives "none" again, so find and value can be
  // chained without a test in between.
  EXPECT_EQ(h.child(hive::kNoKey, "Microsoft"), hive::kNoKey);
  EXPECT_FALSE(h.value(h.find(h.root(), nt), "Missing", v));
  EXPECT_FALSE(h.value(h.find(h.root(), "Empty"), "", v));
  EXPECT_FALSE(h.value(hive::kNoKey, "", v));
  std::vector<hive::Value> values;
  EXPECT_FALSE(h.values(hive::kNoKey, values));
  std::vector<std::pair<std::string, hive::Key>> children;
  EXPECT_FALSE(h.subkeys(hive::kNoKey, children));
  EXPECT_EQ(h.name(hive::kNoKey), "");
  // Asked last, so that it covers the full dump and all the failed lookups above.
  EXPECT_FALSE(h.damageSeen());
}

TEST(HiveReader, AnIndexThatPointsToItselfEndsTheList) {
  HiveBuilder b;
  b.key("a");
  b.key("b");
  std::string bytes = b.bytes();
  // Make the root's subkey list an index root ("ri") that names itself.
  pe::MemorySource first(bytes);
  hive::Hive h(first);
  ASSERT_TRUE(h.valid());
  // A hive::Key is the offset of the key's cell from the first bin, so it turns into a file
  // position like any stored offset.
  const size_t nk = 4096 + h.root() + 4;
  const uint32_t list =
      static_cast<unsigned char>(bytes[nk + 0x1C]) | (static_cast<unsigned char>(bytes[nk + 0x1D]) << 8);
  bytes[4096 + list + 4] = 'r';
  bytes[4096 + list + 5] = 'i';
  // An "ri" list holds plain 4-byte offsets after its signature and count. The first entry becomes
  // the list's own offset, low byte first: 0x120 is written as 20 01 00 00. A reader that followed
  // it without a limit would never return.
  for (int i = 0; i < 4; ++i) bytes[4096 + list + 8 + i] = static_cast<char>((list >> (8 * i)) & 0xFF);
  pe::MemorySource source(bytes);
  // Opened only after the edits; the first hive served to find the root.
  hive::Hive damaged(source);
  std::vector<std::pair<std::string, hive::Key>> children;
  EXPECT_FALSE(damaged.subkeys(damaged.root(), children));
  EXPECT_EQ(damaged.child(damaged.root(), "a"), hive::kNoKey);
  EXPECT_TRUE(damaged.damageSeen());
}

#ifdef QUORVANTA_HAVE_HIVEX

// The same dump made with the system's library.
std::vector<std::string> dumpWithLibrary(hive_h* h, hive_node_h node, const std::string& path) {
  std::vector<std::string> lines{path};
  // The library returns an array that ends with a zero entry. The array, each name and each
  // value's data are allocated for the caller, so all of them are freed here.
  hive_value_h* values = hivex_node_values(h, node);
  EXPECT_NE(values, nullptr) << path;
  for (size_t i = 0; values != nullptr && values[i] != 0; ++i) {
    char* name = hivex_value_key(h, values[i]);
    hive_type type;
    size_t length = 0;
    char* data = hivex_value_value(h, values[i], &type, &length);
    lines.push_back(path + "|" + name + "|" + std::to_string(static_cast<int>(type)) + "|" +
                    shortHex(std::string_view(data, length)));
    free(name);
    free(data);
  }
  free(values);
  hive_node_h* children = hivex_node_children(h, node);
  for (size_t i = 0; children != nullptr && children[i] != 0; ++i) {
    char* name = hivex_node_name(h, children[i]);
    auto more = dumpWithLibrary(h, children[i], path + "\\" + name);
    lines.insert(lines.end(), more.begin(), more.end());
    free(name);
  }
  free(children);
  return lines;
}

TEST(HiveReaderReference, TheSystemsLibraryReadsTheSameTree) {
  TempDir dir;
  const std::string path = dir.file("SOFTWARE");
  const std::string bytes = sample().bytes();
  writeFile(path, bytes);
  hive_h* h = hivex_open(path.c_str(), 0);
  ASSERT_NE(h, nullptr) << "the library refuses the file";
  pe::MemorySource source(bytes);
  hive::Hive own(source);
  ASSERT_TRUE(own.valid());
  // Names, types, data and order are all compared; an empty string means that no line differs.
  EXPECT_EQ(firstDifference(dump(own, own.root(), ""), dumpWithLibrary(h, hivex_root(h), "")), "");
  hivex_close(h);
  EXPECT_FALSE(own.damageSeen());
}

TEST(HiveReaderReference, ReadsWhatTheSystemsLibraryWrites) {
  TempDir dir;
  const std::string path = dir.file("SYSTEM");
  writeFile(path, sample().bytes());
  // Without the write flag the library refuses to add keys, set values or commit.
  hive_h* h = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
  ASSERT_NE(h, nullptr);
  // New keys among the old ones (the library rewrites the lists) and values
  // of each size.
  hive_node_h parent = hivex_node_get_child(h, hivex_root(h), "Many");
  ASSERT_NE(parent, 0u);
  for (int i = 0; i < 30; ++i)
    ASSERT_NE(hivex_node_add_child(h, parent, ("added" + std::to_string(i)).c_str()), 0u);
  hive_node_h name = hivex_node_add_child(h, hivex_root(h), "ComputerName");
  // The library stores the bytes as given, so the terminator must be part of them: "PC-07" is 12
  // bytes with it.
  const std::string pc = utf16z("PC-07");
  const std::string big(20000, 'y');
  std::string n4 = "\x04\x03\x02\x01";
  hive_set_value values[3] = {
      {const_cast<char*>("ComputerName"), hive_t_REG_SZ, pc.size(), const_cast<char*>(pc.data())},
      {const_cast<char*>("Big"), hive_t_REG_BINARY, big.size(), const_cast<char*>(big.data())},
      {const_cast<char*>(""), hive_t_REG_DWORD, 4, n4.data()},
  };
  // Sets the node's full set of values in one call, replacing any it had.
  ASSERT_EQ(hivex_node_set_values(h, name, 3, values, 0), 0);
  const std::string written = dir.file("SYSTEM.new");
  ASSERT_EQ(hivex_commit(h, written.c_str(), 0), 0);
  // Taken from the handle that made the changes, so it must come before hivex_close. The reader's
  // dump of the committed file has to match it.
  const std::vector<std::string> expected = dumpWithLibrary(h, hivex_root(h), "");
  hivex_close(h);

  const std::string bytes = readFile(written);
  pe::MemorySource source(bytes);
  hive::Hive own(source);
  ASSERT_TRUE(own.valid());
  EXPECT_EQ(firstDifference(dump(own, own.root(), ""), expected), "");
  EXPECT_FALSE(own.damageSeen());  // the library's bins, lists and hashes pass every check
  hive::Value v;
  // The key is looked up in small letters, to show that the hashes and order written by the
  // library also serve a lookup that ignores case.
  ASSERT_TRUE(own.value(own.find(own.root(), "computername"), "ComputerName", v));
  EXPECT_EQ(hive::text(v), "PC-07");
}

#endif

}  // namespace
