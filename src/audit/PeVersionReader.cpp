#include "audit/PeVersionReader.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace pe {

namespace {

// Limits that no sound image comes near; they keep a hostile one from making
// the reader allocate or read much.
constexpr uint32_t kMaxSections = 1024;
constexpr uint32_t kMaxDirectoryEntries = 4096;
constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kVersionResourceName = 1;
constexpr uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::initializer_list<int64_t> kLanguageOrder = {0x0000, 0x0412, 0x0409, -1};

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Section {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawPointer = 0;
  uint32_t rawSize = 0;
};

class Image {
 public:
  explicit Image(const ByteSource& source) : source_(source) {}

  bool parseHeaders();
  // File offset of `n` bytes at `rva`; false unless all of them are file data
  // of one section (or of the headers).
  bool offsetOf(uint64_t rva, uint64_t n, uint64_t& offset) const;
  bool readRva(uint64_t rva, void* out, size_t n) const {
    uint64_t offset = 0;
    return offsetOf(rva, n, offset) && source_.readAt(offset, out, n);
  }
  uint32_t resourceRva() const { return resourceRva_; }

 private:
  const ByteSource& source_;
  std::vector<Section> sections_;
  uint32_t sizeOfHeaders_ = 0;
  uint32_t fileAlignment_ = 0;
  uint32_t resourceRva_ = 0;
};

bool Image::parseHeaders() {
  const uint64_t fileSize = source_.size();
  unsigned char dos[64];
  if (fileSize < sizeof dos || !source_.readAt(0, dos, sizeof dos)) return false;
  if (dos[0] != 'M' || dos[1] != 'Z') return false;
  const uint64_t peOffset = le32(dos + 0x3C);

  // Signature and file header.
  unsigned char fileHeader[24];
  if (peOffset + sizeof fileHeader > fileSize || !source_.readAt(peOffset, fileHeader, sizeof fileHeader))
    return false;
  if (std::memcmp(fileHeader, "PE\0\0", 4) != 0) return false;
  const uint32_t sectionCount = le16(fileHeader + 6);
  const uint32_t optionalSize = le16(fileHeader + 20);
  if (sectionCount > kMaxSections) return false;

  // Optional header up to the resource entry of the data directories.
  const uint64_t optionalOffset = peOffset + sizeof fileHeader;
  unsigned char optional[136];
  if (optionalSize < 2 || optionalOffset + 2 > fileSize || !source_.readAt(optionalOffset, optional, 2))
    return false;
  const uint16_t magic = le16(optional);
  size_t countField = 0;
  size_t directories = 0;
  if (magic == 0x10B) {
    countField = 92;
    directories = 96;
  } else if (magic == 0x20B) {
    countField = 108;
    directories = 112;
  } else {
    return false;
  }
  const size_t needed = directories + 3 * 8;  // through entry 2, the resources
  if (optionalSize < needed || !source_.readAt(optionalOffset, optional, needed)) return false;
  fileAlignment_ = le32(optional + 36);
  sizeOfHeaders_ = le32(optional + 60);
  if (le32(optional + countField) < 3) return false;
  resourceRva_ = le32(optional + directories + 2 * 8);
  const uint32_t resourceSize = le32(optional + directories + 2 * 8 + 4);
  if (resourceRva_ == 0 || resourceSize == 0) return false;

  // Section table.
  const uint64_t tableOffset = optionalOffset + optionalSize;
  const size_t tableBytes = static_cast<size_t>(sectionCount) * 40;
  if (tableOffset + tableBytes > fileSize) return false;
  std::vector<unsigned char> table(tableBytes);
  if (tableBytes > 0 && !source_.readAt(tableOffset, table.data(), tableBytes)) return false;
  sections_.resize(sectionCount);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const unsigned char* s = table.data() + static_cast<size_t>(i) * 40;
    sections_[i].virtualSize = le32(s + 8);
    sections_[i].virtualAddress = le32(s + 12);
    sections_[i].rawSize = le32(s + 16);
    sections_[i].rawPointer = le32(s + 20);
  }
  return true;
}

bool Image::offsetOf(uint64_t rva, uint64_t n, uint64_t& offset) const {
  const uint64_t fileSize = source_.size();
  for (const Section& s : sections_) {
    const uint64_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva < s.virtualAddress || rva >= static_cast<uint64_t>(s.virtualAddress) + span) continue;
    // The loader reads sections from file positions rounded down to 512
    // bytes whenever the file alignment is at least that.
    const uint64_t raw = fileAlignment_ >= 0x200 ? (s.rawPointer & ~uint64_t{0x1FF}) : s.rawPointer;
    const uint64_t delta = rva - s.virtualAddress;
    if (delta + n > s.rawSize) return false;
    offset = raw + delta;
    return offset + n <= fileSize;
  }
  // Not in a section: the headers are mapped as they stand in the file.
  if (rva + n <= sizeOfHeaders_ && rva + n <= fileSize) {
    offset = rva;
    return true;
  }
  return false;
}

// In the resource directory at `directoryOffset` (relative to the resource
// root), the entry whose numeric name comes first in `wanted` (-1 stands for
// the directory's first entry). `target` receives its OffsetToData word.
bool findEntry(const Image& image, uint32_t directoryOffset, std::initializer_list<int64_t> wanted,
               uint32_t& target) {
  unsigned char header[16];
  const uint64_t directoryRva = static_cast<uint64_t>(image.resourceRva()) + directoryOffset;
  if (!image.readRva(directoryRva, header, sizeof header)) return false;
  uint32_t count = static_cast<uint32_t>(le16(header + 12)) + le16(header + 14);
  if (count == 0) return false;
  if (count > kMaxDirectoryEntries) count = kMaxDirectoryEntries;
  std::vector<unsigned char> entries(static_cast<size_t>(count) * 8);
  if (!image.readRva(directoryRva + 16, entries.data(), entries.size())) return false;
  for (int64_t id : wanted) {
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* e = entries.data() + static_cast<size_t>(i) * 8;
      const uint32_t name = le32(e);
      if (id >= 0 && ((name & kSubdirectoryBit) != 0 || name != static_cast<uint32_t>(id))) continue;
      target = le32(e + 4);
      return true;
    }
  }
  return false;
}

}  // namespace

bool MemorySource::readAt(uint64_t offset, void* out, size_t n) const {
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

FileSource::FileSource(const std::string& path) {
  if (file_.open(path)) size_ = file_.size();
}

FileSource::FileSource(platform::RandomAccessFile&& file) : file_(std::move(file)) {
  if (file_.isOpen()) size_ = file_.size();
}

FileSource::~FileSource() = default;

bool FileSource::readAt(uint64_t offset, void* out, size_t n) const {
  if (!file_.isOpen() || offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  if (n > kWindow / 2) return file_.readAt(offset, out, n);
  if (offset < windowStart_ || offset + n > windowStart_ + windowLength_) {
    const uint64_t start = offset & ~uint64_t{kWindow - 1};
    const uint64_t left = size_ - start;
    const size_t length = left < kWindow ? static_cast<size_t>(left) : kWindow;
    windowLength_ = 0;
    if (!file_.readAt(start, window_, length)) return false;
    windowStart_ = start;
    windowLength_ = length;
    if (offset + n > windowStart_ + windowLength_) return file_.readAt(offset, out, n);
  }
  std::memcpy(out, window_ + (offset - windowStart_), n);
  return true;
}

bool readVersionBlock(const ByteSource& source, std::string& block) {
  block.clear();
  Image image(source);
  if (!image.parseHeaders()) return false;

  // Three levels, each a subdirectory but the last: type, name, language.
  // Of several languages the loader of a Korean system takes the neutral
  // one, then Korean, then US English, then the first.
  uint32_t target = 0;
  if (!findEntry(image, 0, {kResourceTypeVersion}, target) || (target & kSubdirectoryBit) == 0) return false;
  if (!findEntry(image, target & ~kSubdirectoryBit, {kVersionResourceName}, target) ||
      (target & kSubdirectoryBit) == 0)
    return false;
  if (!findEntry(image, target & ~kSubdirectoryBit, kLanguageOrder, target) ||
      (target & kSubdirectoryBit) != 0)
    return false;

  unsigned char dataEntry[16];
  if (!image.readRva(static_cast<uint64_t>(image.resourceRva()) + target, dataEntry, sizeof dataEntry))
    return false;
  const uint32_t dataRva = le32(dataEntry);
  uint32_t dataSize = le32(dataEntry + 4);
  if (dataSize < 6) return false;
  if (dataSize > kMaxVersionBlock) dataSize = kMaxVersionBlock;

  // The block states its own length in its first word; read no more than it.
  unsigned char lengthWord[2];
  if (!image.readRva(dataRva, lengthWord, sizeof lengthWord)) return false;
  const uint32_t length = le16(lengthWord);
  if (length < 6) return false;
  const uint32_t wanted = length < dataSize ? length : dataSize;
  block.resize(wanted);
  if (!image.readRva(dataRva, block.data(), wanted)) {
    block.clear();
    return false;
  }
  return true;
}

}  // namespace pe
