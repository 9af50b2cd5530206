// Small PE images with a version resource, made in memory for the tests,
// the fuzz corpus and the benchmark tree. The layout is fixed so that a test
// can damage one field at a known place. The headers are those of a valid
// image, so that the system's loader (GetFileVersionInfoW on Windows) reads
// them as it reads a real program file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pebuild {

struct StringTable {
  std::u16string name;  // e.g. u"040904B0"
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

struct VersionLayout {
  // (language, code page) pairs of \VarFileInfo\Translation; none: no
  // VarFileInfo at all.
  std::vector<std::pair<uint16_t, uint16_t>> translations;
  std::vector<StringTable> tables;
};

// The VS_VERSIONINFO tree.
std::string versionBlock(const VersionLayout& layout);

// Places inside the resource section (relative to its start).
constexpr uint32_t kTypeDirectory = 0x00;
constexpr uint32_t kNameDirectory = 0x18;
constexpr uint32_t kLanguageDirectory = 0x30;
constexpr uint32_t kDataEntry = 0x48;
constexpr uint32_t kBlock = 0x58;

struct Image {
  std::string bytes;
  uint32_t resourceOffset = 0;  // file offset of the resource section
  uint32_t resourceRva = 0;
  uint32_t optionalHeaderOffset = 0;
};

// A PE32 (or PE32+) image whose resources hold `block` as version resource
// (type 16, name 1, language 0x409); an empty block gives an image without
// resources. `padding` bytes of a code section come before the resources.
Image peImage(const std::string& block, bool pe32plus = false, uint32_t padding = 0);
// The same with one version block per language, in the order given.
Image peImageLanguages(const std::vector<std::pair<uint16_t, std::string>>& blocks, bool pe32plus = false,
                       uint32_t padding = 0);

// A program file with the four identity strings (UTF-8; an empty text leaves
// the string out) under translation 0409/04B0.
std::string programFile(const std::string& company, const std::string& product, const std::string& version,
                        const std::string& original, bool pe32plus = false, uint32_t padding = 0);

std::u16string utf16(const std::string& utf8);

}  // namespace pebuild
