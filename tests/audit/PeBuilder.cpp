/*
 * Builds Windows program images in memory, from the inside out. Version strings become a tree of
 * length-prefixed nodes, the finished tree becomes one block of bytes, and the block is placed in
 * the resource section behind hand-written PE headers. programFile runs the whole path, while
 * versionBlock and the two image functions let a caller enter halfway with a block of its own,
 * even a damaged one. All sizes and offsets are worked out before the first byte is written,
 * because the writers overwrite a buffer of final size. Nothing is shared between calls.
 */
#include "PeBuilder.h"

#include <cstring>

namespace pebuild {

namespace {

// Overwrites two bytes in place, low byte first; the string must already reach past at + 1, since
// indexing does not grow it.
void put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void append16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
// Alignment counts from the start of the string passed in. It still holds in the finished block
// because each node is itself placed at a multiple of 4 in its parent.
void pad4(std::string& s) {
  while (s.size() % 4 != 0) s.push_back('\0');
}
std::string text16(const std::u16string& t) {
  std::string s;
  for (char16_t c : t) append16(s, c);
  append16(s, 0);
  return s;
}

// One node: a 6-byte header (length, value length, type), the key with its terminator, the value,
// then the children. The length can be filled in only at the end, and it leaves out the padding
// that the parent adds before the next sibling. It is a 16-bit field, so a node with its children
// has to stay below 64 KiB. `valueLength` is passed separately because its unit varies: text (type
// 1) counts characters with the terminator, so "Rocket" gives 7 for 14 bytes, while binary data
// (type 0) counts bytes.
std::string node(const std::u16string& key, const std::string& value, uint16_t valueLength, uint16_t type,
                 const std::vector<std::string>& children) {
  std::string n(6, '\0');
  n += text16(key);
  pad4(n);
  n += value;
  for (const std::string& c : children) {
    pad4(n);
    n += c;
  }
  put16(n, 0, static_cast<uint16_t>(n.size()));
  put16(n, 2, valueLength);
  put16(n, 4, type);
  return n;
}

}  // namespace

// Decodes without validating: a stray continuation byte becomes a character of its own value, and
// a sequence cut off by the end of the text yields the bits read so far.
std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    int len = 1;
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
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    // Above U+FFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which splits into 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string versionBlock(const VersionLayout& layout) {
  std::vector<std::string> top;
  if (!layout.tables.empty()) {
    std::vector<std::string> tables;
    for (const StringTable& t : layout.tables) {
      std::vector<std::string> strings;
      for (const auto& [name, value] : t.strings)
        strings.push_back(node(name, text16(value), static_cast<uint16_t>(value.size() + 1), 1, {}));
      tables.push_back(node(t.name, "", 0, 1, strings));
    }
    top.push_back(node(u"StringFileInfo", "", 0, 1, tables));
  }
  if (!layout.translations.empty()) {
    std::string pairs;
    for (const auto& [language, codePage] : layout.translations) {
      append16(pairs, language);
      append16(pairs, codePage);
    }
    top.push_back(node(u"VarFileInfo", "", 0, 1,
                       {node(u"Translation", pairs, static_cast<uint16_t>(pairs.size()), 0, {})}));
  }
  // Only the signature and the structure version are set in the fixed part, so its numeric file
  // and product versions read as 0; the versions a test chooses exist as strings only.
  std::string fixed(52, '\0');
  put32(fixed, 0, 0xFEEF04BD);
  put32(fixed, 4, 0x00010000);
  return node(u"VS_VERSION_INFO", fixed, 52, 0, top);
}

Image peImage(const std::string& block, bool pe32plus, uint32_t padding) {
  // An empty block has to become an empty list; a list holding one empty block would still produce
  // a resource tree.
  if (block.empty()) return peImageLanguages({}, pe32plus, padding);
  return peImageLanguages({{0x409, block}}, pe32plus, padding);
}

Image peImageLanguages(const std::vector<std::pair<uint16_t, std::string>>& blocks, bool pe32plus,
                       uint32_t padding) {
  constexpr uint32_t kPeOffset = 0x80;
  constexpr uint32_t kHeaders = 0x400;
  // The fixed fields plus 16 data directories of 8 bytes: 112 + 128 or 96 + 128.
  const uint16_t optionalSize = pe32plus ? 240 : 224;
  const bool hasPadding = padding > 0;
  const uint16_t sections = static_cast<uint16_t>(1 + (hasPadding ? 1 : 0));
  auto alignUp = [](uint32_t n, uint32_t a) { return (n + a - 1) / a * a; };

  const uint32_t padRaw = alignUp(padding, 0x200);
  const uint32_t padRva = 0x1000;
  const uint32_t rsrcOffset = kHeaders + padRaw;
  // File offsets advance in steps of 0x200 but addresses in steps of 0x1000, so the two drift
  // apart. Padding of 0x1800 puts the resources at file offset 0x1C00 and at address 0x3000.
  const uint32_t rsrcRva = hasPadding ? alignUp(padRva + padding, 0x1000) : 0x1000;
  const uint32_t count = static_cast<uint32_t>(blocks.size());
  // Both places move with the number of languages. One block gives 0x48 and 0x58, the values of
  // kDataEntry and kBlock; two blocks give 0x50 and 0x70, so those constants fit single-language
  // images only.
  const uint32_t dataEntries = kLanguageDirectory + 16 + 8 * count;
  const uint32_t firstBlock = (dataEntries + 16 * count + 7) / 8 * 8;
  uint32_t rsrcSize = firstBlock;
  // Must round exactly as the copying loop at the end does, or the last block would not fit the
  // size reserved here. Blocks of 100 and 50 bytes start at 112 and 216 and end at 266.
  for (const auto& b : blocks) rsrcSize = (rsrcSize + 7) / 8 * 8 + static_cast<uint32_t>(b.second.size());
  if (blocks.empty()) rsrcSize = 0;
  // Without resources the section still gets one file unit of zeros.
  const uint32_t rsrcRaw = alignUp(rsrcSize == 0 ? 1 : rsrcSize, 0x200);

  Image image;
  std::string& s = image.bytes;
  s.assign(rsrcOffset + rsrcRaw, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  put32(s, 0x3C, kPeOffset);
  std::memcpy(&s[kPeOffset], "PE\0\0", 4);
  const uint32_t coff = kPeOffset + 4;
  put16(s, coff, pe32plus ? 0x8664 : 0x14C);
  put16(s, coff + 2, sections);
  put16(s, coff + 16, optionalSize);
  // An executable image; a PE32 one for a 32-bit machine, a PE32+ one that
  // takes addresses above 2 GiB.
  put16(s, coff + 18, pe32plus ? 0x0022 : 0x0102);
  const uint32_t opt = coff + 20;
  image.optionalHeaderOffset = opt;
  // The optional header as the system's loader wants it before it maps the
  // image: the usual base, alignments, system version 6.0, the size of the
  // whole mapped image and a subsystem (the Windows GUI).
  put16(s, opt, pe32plus ? 0x20B : 0x10B);
  put32(s, opt + 4, padRaw);                          // size of code
  put32(s, opt + 8, rsrcRaw);                         // size of initialised data
  put32(s, opt + 20, hasPadding ? padRva : rsrcRva);  // base of code
  if (pe32plus) {
    put32(s, opt + 24, 0x40000000);  // image base 0x140000000, in two halves
    put32(s, opt + 28, 0x1);
  } else {
    put32(s, opt + 24, rsrcRva);     // base of data
    put32(s, opt + 28, 0x00400000);  // image base
  }
  put32(s, opt + 32, 0x1000);                                                     // section alignment
  put32(s, opt + 36, 0x200);                                                      // file alignment
  put16(s, opt + 40, 6);                                                          // operating system version
  put16(s, opt + 48, 6);                                                          // subsystem version
  put32(s, opt + 56, alignUp(rsrcRva + (rsrcSize == 0 ? 1 : rsrcSize), 0x1000));  // size of image
  put32(s, opt + 60, kHeaders);
  put16(s, opt + 68, 2);  // subsystem: Windows GUI
  // Stack and heap, reserved and committed.
  const uint32_t sizes = 72;
  const uint32_t width = pe32plus ? 8 : 4;
  const uint32_t reserveCommit[] = {0x100000, 0x1000, 0x100000, 0x1000};
  // In a PE32+ image these fields are 8 bytes wide; only the low half is written and the high half
  // stays zero.
  for (uint32_t i = 0; i < 4; ++i) put32(s, opt + sizes + i * width, reserveCommit[i]);
  const uint32_t countField = pe32plus ? 108 : 92;
  const uint32_t dirs = pe32plus ? 112 : 96;
  put32(s, opt + countField, 16);
  if (!blocks.empty()) {
    // Directory entry 2, at 8 bytes an entry, is the one for resources.
    put32(s, opt + dirs + 16, rsrcRva);
    put32(s, opt + dirs + 20, rsrcSize);
  }
  uint32_t table = opt + optionalSize;
  // Each call fills the next 40-byte header, so calls go in address order and their number must
  // equal `sections`. The name is copied without a terminator into an 8-byte field that is already
  // zero.
  auto section = [&](const char* name, uint32_t vsize, uint32_t rva, uint32_t raw, uint32_t ptr,
                     uint32_t characteristics) {
    std::memcpy(&s[table], name, std::strlen(name));
    put32(s, table + 8, vsize);
    put32(s, table + 12, rva);
    put32(s, table + 16, raw);
    put32(s, table + 20, ptr);
    put32(s, table + 36, characteristics);
    table += 40;
  };
  // The system maps each section with the access its flags grant: without
  // "readable" the resources could not be read from the mapped image.
  constexpr uint32_t kCodeSection = 0x60000020;      // code, executable, readable
  constexpr uint32_t kResourceSection = 0x40000040;  // initialised data, readable
  if (hasPadding) section(".text", padding, padRva, padRaw, kHeaders, kCodeSection);
  section(".rsrc", rsrcSize, rsrcRva, rsrcRaw, rsrcOffset, kResourceSection);
  image.resourceOffset = rsrcOffset;
  image.resourceRva = rsrcRva;
  if (blocks.empty()) return image;

  // Type 16 -> name 1 -> the languages -> data entries -> blocks.
  const uint32_t r = rsrcOffset;
  // Offsets in the tree count from the start of the resource section. The high bit of a target
  // marks a further directory; the language entries leave it clear because they lead to data
  // entries.
  auto directory = [&](uint32_t at, uint32_t id, uint32_t target) {
    put16(s, r + at + 14, 1);  // one entry with a numeric name
    put32(s, r + at + 16, id);
    put32(s, r + at + 20, target);
  };
  directory(kTypeDirectory, 16, 0x80000000u | kNameDirectory);
  directory(kNameDirectory, 1, 0x80000000u | kLanguageDirectory);
  put16(s, r + kLanguageDirectory + 14, static_cast<uint16_t>(count));
  uint32_t at = firstBlock;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& block = blocks[i].second;
    at = (at + 7) / 8 * 8;
    put32(s, r + kLanguageDirectory + 16 + 8 * i, blocks[i].first);
    put32(s, r + kLanguageDirectory + 20 + 8 * i, dataEntries + 16 * i);
    // Unlike the tree's offsets, this is an address in the mapped image. A single block without
    // padding has address 0x1058 here, while its bytes lie at file offset 0x458.
    put32(s, r + dataEntries + 16 * i, rsrcRva + at);
    put32(s, r + dataEntries + 16 * i + 4, static_cast<uint32_t>(block.size()));
    std::memcpy(&s[r + at], block.data(), block.size());
    at += static_cast<uint32_t>(block.size());
  }
  return image;
}

std::string programFile(const std::string& company, const std::string& product, const std::string& version,
                        const std::string& original, bool pe32plus, uint32_t padding) {
  // The table name is the translation pair in hexadecimal, language then code page; readers form
  // the name from the pair to find the strings, so the two must change together.
  StringTable table{u"040904B0", {}};
  const std::pair<const char16_t*, const std::string*> fields[] = {{u"CompanyName", &company},
                                                                   {u"ProductName", &product},
                                                                   {u"ProductVersion", &version},
                                                                   {u"OriginalFilename", &original}};
  for (const auto& [name, value] : fields)
    if (!value->empty()) table.strings.push_back({name, utf16(*value)});
  return peImage(versionBlock({{{0x0409, 0x04B0}}, {table}}), pe32plus, padding).bytes;
}

}  // namespace pebuild
