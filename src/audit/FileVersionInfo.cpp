/*
 * Turns a program file's version block into a tab-joined identity key. A load copies the block and
 * its first translation into the object, queryString() parses that copy afresh at each call, and
 * release() drops it. The two key readers share identityOf(), which runs load, queries and release
 * in that order, and differ in how they report missing fields.
 */
#include "audit/FileVersionInfo.h"

#include <cstdio>

#include "audit/VersionBlock.h"
#include "audit/VersionBlockSource.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "data/IdentityKey.h"

namespace {

std::u16string ascii16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended into a wrong
  // UTF-16 unit.
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

// Reads the four identity fields and joins them; `dashes` receives how many
// are "-". Empty when the file has no version information.
std::string identityOf(FileVersionInfo& info, const std::string& path, platform::RandomAccessFile* opened,
                       int& dashes, bool& loaded) {
  // Stays 0 when the load fails, so a count of 4 always means a block was read but held none of
  // the fields.
  dashes = 0;
  loaded = info.load(path, opened);
  if (!loaded) {
    info.release();
    return "";
  }
  std::string key = IdentityKey::make(info.companyName(), info.productName(),
                                      AppUtil::majorVersion(info.productVersion()), info.originalFilename());
  info.release();
  dashes = IdentityKey::missingFields(key);
  return key;
}

}  // namespace

bool FileVersionInfo::load(const std::string& path) { return load(path, nullptr); }

bool FileVersionInfo::load(const std::string& path, platform::RandomAccessFile* opened) {
  release();
  std::string block;
  VersionBlockSource& source = source_ != nullptr ? *source_ : defaultVersionBlockSource();
  if (!(opened != nullptr ? source.readOpen(*opened, path, block) : source.read(path, block))) return false;
  return loadBlock(block);
}

// `block` must not view this object's own block_, which release() frees before the parse.
bool FileVersionInfo::loadBlock(std::string_view block) {
  release();
  VersionBlock view(block);
  uint32_t translation = 0;
  if (!view.translation(translation)) return false;
  block_.assign(block);
  translation_ = translation;
  return true;
}

void FileVersionInfo::release() {
  block_.clear();
  block_.shrink_to_fit();
  translation_ = 0;
}

std::string FileVersionInfo::queryString(std::string_view name) const {
  if (block_.empty()) return "";
  VersionBlock view(block_);
  const std::u16string key = ascii16(name);
  char table[16];
  // Language and code page become eight hex digits: 0x040904E4 gives "040904e4".
  std::snprintf(table, sizeof table, "%08lx", static_cast<unsigned long>(translation_));
  std::u16string value;
  if (!view.findString(ascii16(table), key, value)) view.findString(u"040904E4", key, value);
  std::string text = codepage::utf16ToCp949(value);
  AppUtil::emptyToDash(text);
  return AppUtil::flattenLineBreaks(text);
}

std::string readIdentityKey(FileVersionInfo& info, const std::string& path,
                            platform::RandomAccessFile* opened) {
  int dashes = 0;
  bool loaded = false;
  std::string key = identityOf(info, path, opened, dashes, loaded);
  return dashes == 4 ? std::string() : key;
}

std::string readIdentityKeyCounting(FileVersionInfo& info, const std::string& path, int& missing,
                                    platform::RandomAccessFile* opened) {
  int dashes = 0;
  bool loaded = false;
  std::string key = identityOf(info, path, opened, dashes, loaded);
  if (!loaded) return "";
  if (dashes == 4) {
    missing = 4;
    return "";
  }
  // Adds to the caller's total, whereas four dashes overwrite it: 3 before and one dash here also
  // make 4, so only the returned key tells the cases apart.
  missing += dashes;
  return key;
}
