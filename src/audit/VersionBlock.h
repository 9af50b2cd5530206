// Queries on a version-information block (the VS_VERSIONINFO tree: nodes of
// length, value length, type, UTF-16 key, value and children, each aligned to
// four bytes). Keys compare without regard to ASCII case, the first matching
// child wins at every level. Every length is checked against its parent, so a
// malformed block answers "not found" and never reads outside its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class VersionBlock {
 public:
  // Views `bytes`; they must outlive the object.
  explicit VersionBlock(std::string_view bytes) : bytes_(bytes) {}

  // True when the bytes hold a tree whose root key is "VS_VERSION_INFO".
  bool valid() const;

  // The first pair of \VarFileInfo\Translation as (language << 16) | code
  // page; false when there is no such value or it is shorter than one pair.
  bool translation(uint32_t& languageCodePage) const;

  // The value of \StringFileInfo\<table>\<name>, up to its terminating zero
  // (at most its stated length); false when the path is not in the block.
  bool findString(std::u16string_view table, std::u16string_view name, std::u16string& value) const;

 private:
  struct Node {
    size_t start = 0;
    size_t end = 0;
    uint16_t valueLength = 0;
    uint16_t type = 0;
    size_t keyStart = 0;
    size_t keyLength = 0;  // in UTF-16 units, without the terminating zero
    size_t valueStart = 0;
    size_t childrenStart = 0;
  };

  bool parseNode(size_t start, size_t limit, Node& node) const;
  bool keyEquals(const Node& node, std::u16string_view key) const;
  // The first child of `parent` whose key equals `key`.
  bool findChild(const Node& parent, std::u16string_view key, Node& child) const;
  bool root(Node& node) const;
  char16_t unit(size_t offset) const;

  std::string_view bytes_;
};
