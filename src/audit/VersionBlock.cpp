#include "audit/VersionBlock.h"

namespace {

size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

char16_t VersionBlock::unit(size_t offset) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return static_cast<char16_t>(p[0] | (p[1] << 8));
}

bool VersionBlock::parseNode(size_t start, size_t limit, Node& node) const {
  if (limit > bytes_.size()) limit = bytes_.size();
  if (start > limit || limit - start < 6) return false;
  const size_t length = unit(start);
  if (length < 6) return false;
  node.start = start;
  // A node that claims more than its parent holds is cut at the parent's end.
  node.end = length > limit - start ? limit : start + length;
  node.valueLength = unit(start + 2);
  node.type = unit(start + 4);
  node.keyStart = start + 6;
  size_t pos = node.keyStart;
  while (true) {
    if (node.end - pos < 2) return false;  // key without its terminating zero
    if (unit(pos) == 0) break;
    pos += 2;
  }
  node.keyLength = (pos - node.keyStart) / 2;
  node.valueStart = align4(pos + 2);
  if (node.valueStart > node.end) node.valueStart = node.end;
  const size_t valueBytes = node.type == 1 ? size_t{node.valueLength} * 2 : node.valueLength;
  node.childrenStart = align4(node.valueStart + valueBytes);
  if (node.childrenStart > node.end) node.childrenStart = node.end;
  return true;
}

bool VersionBlock::keyEquals(const Node& node, std::u16string_view key) const {
  if (node.keyLength != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (asciiLower(unit(node.keyStart + 2 * i)) != asciiLower(key[i])) return false;
  return true;
}

bool VersionBlock::findChild(const Node& parent, std::u16string_view key, Node& child) const {
  size_t pos = parent.childrenStart;
  // Every step moves on by at least eight bytes, so the loop ends.
  while (pos < parent.end && parent.end - pos >= 6) {
    if (!parseNode(pos, parent.end, child)) return false;
    if (keyEquals(child, key)) return true;
    pos = align4(child.start + unit(child.start));
  }
  return false;
}

bool VersionBlock::root(Node& node) const {
  return parseNode(0, bytes_.size(), node) && keyEquals(node, u"VS_VERSION_INFO");
}

bool VersionBlock::valid() const {
  Node node;
  return root(node);
}

bool VersionBlock::translation(uint32_t& languageCodePage) const {
  Node top, varInfo, var;
  if (!root(top) || !findChild(top, u"VarFileInfo", varInfo) || !findChild(varInfo, u"Translation", var))
    return false;
  // The value is an array of (language, code page) word pairs.
  if (var.valueLength < 4 || var.end - var.valueStart < 4) return false;
  languageCodePage = (static_cast<uint32_t>(unit(var.valueStart)) << 16) | unit(var.valueStart + 2);
  return true;
}

bool VersionBlock::findString(std::u16string_view table, std::u16string_view name,
                              std::u16string& value) const {
  value.clear();
  Node top, stringInfo, stringTable, entry;
  if (!root(top) || !findChild(top, u"StringFileInfo", stringInfo) ||
      !findChild(stringInfo, table, stringTable) || !findChild(stringTable, name, entry))
    return false;
  // Text up to the terminating zero, no further than the stated length (in
  // characters) and the node's end.
  size_t pos = entry.valueStart;
  for (size_t n = 0; n < entry.valueLength && entry.end - pos >= 2; ++n, pos += 2) {
    const char16_t c = unit(pos);
    if (c == 0) break;
    value.push_back(c);
  }
  return true;
}
