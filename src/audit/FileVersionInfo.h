// The version information of one program file and the identity that the
// audit gives it: company, product, major version and original file name.
// One object serves one thread; load, query, release, then the next file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class VersionBlockSource;

namespace platform {
class RandomAccessFile;
}

class FileVersionInfo {
 public:
  FileVersionInfo() = default;

  // Where load() reads blocks from; nullptr (the start) is the system's
  // default (defaultVersionBlockSource()). `source` must outlive the object.
  void setSource(VersionBlockSource* source) { source_ = source; }

  // Reads the version block of the file at the native `path`. True when the
  // block has a translation table; on false nothing is held.
  bool load(const std::string& path);
  // The same from `opened`, the file at `path` already open (taken over);
  // nullptr: `path` is opened.
  bool load(const std::string& path, platform::RandomAccessFile* opened);
  // The same from a block already in memory (the bytes are copied).
  bool loadBlock(std::string_view block);
  void release();

  bool isLoaded() const { return !block_.empty(); }
  // (language << 16) | code page of the first translation; 0 when empty.
  uint32_t translation() const { return translation_; }

  // The string `name` (ASCII) as cp949 text: "" when nothing is loaded, "-"
  // when the block lacks it or it is empty, otherwise its value with line
  // breaks and tabs flattened to spaces. Looked up under the translation's
  // table first, then under "040904E4". Characters cp949 lacks become "?".
  std::string queryString(std::string_view name) const;

  std::string companyName() const { return queryString("CompanyName"); }
  std::string productName() const { return queryString("ProductName"); }
  std::string productVersion() const { return queryString("ProductVersion"); }
  std::string originalFilename() const { return queryString("OriginalFilename"); }

 private:
  VersionBlockSource* source_ = nullptr;
  std::string block_;
  uint32_t translation_ = 0;
};

// The identity key of the file at the native `path`: company, product, major
// version and original file name joined by tabs, "-" for each missing field;
// "" when the file has no version information or all four are missing.
// `info` is loaded with the file and released again before returning.
// `opened`: the file at `path` already open (taken over), or nullptr.
std::string readIdentityKey(FileVersionInfo& info, const std::string& path,
                            platform::RandomAccessFile* opened = nullptr);

// The same key; adds to `missing` one for each field that is "-". When all
// four are missing it returns "" and sets `missing` to 4; when the file has no
// version information it returns "" and leaves `missing` unchanged.
std::string readIdentityKeyCounting(FileVersionInfo& info, const std::string& path, int& missing,
                                    platform::RandomAccessFile* opened = nullptr);
