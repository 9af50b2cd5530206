// Reads back the one worksheet of an .xlsx workbook for the tests: the
// workbook's members are inflated with zlib, the sheet's cells are taken
// from its XML with the shared strings resolved. Enough for the workbooks the
// exports write; not a general reader.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct XlsxCell {
  std::string text;  // UTF-8
  bool number = false;
};
using XlsxRows = std::vector<std::vector<XlsxCell>>;

// One member of the zip archive at `path` ("" when the file or the member
// cannot be read). Read in the process, with zlib, on every system: stored
// and deflated members, no zip64 (the exports' workbooks are small).
inline std::string unzipMember(const std::string& path, const std::string& member) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string zip;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) zip.append(buffer, n);
  std::fclose(file);
  auto u16 = [&zip](size_t at) -> uint32_t {
    return at + 2 > zip.size() ? 0 : uint8_t(zip[at]) | uint8_t(zip[at + 1]) << 8;
  };
  auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  // The end of the central directory: the last signature, before a comment.
  if (zip.size() < 22) return {};
  size_t end = zip.size() - 22;
  while (end > 0 && u32(end) != 0x06054b50) --end;
  if (u32(end) != 0x06054b50) return {};
  size_t entry = u32(end + 16);
  for (uint32_t i = 0, count = u16(end + 10); i < count && u32(entry) == 0x02014b50; ++i) {
    const uint32_t method = u16(entry + 10), packed = u32(entry + 20), size = u32(entry + 24);
    const uint32_t nameLength = u16(entry + 28), local = u32(entry + 42);
    const std::string name = zip.substr(std::min(zip.size(), entry + 46), nameLength);
    entry += 46 + nameLength + u16(entry + 30) + u16(entry + 32);
    if (name != member || u32(local) != 0x04034b50) continue;
    const size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    if (data + packed > zip.size()) return {};
    if (method == 0) return zip.substr(data, packed);
    if (method != 8) return {};
    std::string out(size, '\0');
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
    stream.next_in = reinterpret_cast<Bytef*>(zip.data() + data);
    stream.avail_in = packed;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = size;
    const int rc = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return rc == Z_STREAM_END && stream.total_out == size ? out : std::string();
  }
  return {};
}

inline std::string xmlUnescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(';', i);
    const std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else
      out += "&" + entity + ";";
    i = end;
  }
  return out;
}

// The text between `open...>` and `close` from `from`; npos-safe.
inline bool nextElement(const std::string& xml, const std::string& open, const std::string& close,
                        size_t& from, std::string& attributes, std::string& body) {
  const size_t start = xml.find(open, from);
  if (start == std::string::npos) return false;
  const size_t tagEnd = xml.find('>', start);
  attributes = xml.substr(start + open.size(), tagEnd - start - open.size());
  if (!attributes.empty() && attributes.back() == '/') {  // <c .../> has no body
    body.clear();
    from = tagEnd + 1;
    return true;
  }
  const size_t end = xml.find(close, tagEnd);
  body = xml.substr(tagEnd + 1, end - tagEnd - 1);
  from = end + close.size();
  return true;
}

// Rows of the first worksheet; cells absent from the XML are empty texts.
// `sheetNumber`: the workbook's first worksheet is 1.
inline XlsxRows readXlsx(const std::string& path, int sheetNumber = 1) {
  std::vector<std::string> shared;
  const std::string strings = unzipMember(path, "xl/sharedStrings.xml");
  size_t at = 0;
  std::string attributes, body;
  while (nextElement(strings, "<si>", "</si>", at, attributes, body)) {
    std::string text;
    size_t t = 0;
    std::string ta, tb;
    while (nextElement(body, "<t", "</t>", t, ta, tb)) text += tb;
    shared.push_back(xmlUnescape(text));
  }
  XlsxRows rows;
  const std::string sheet = unzipMember(path, "xl/worksheets/sheet" + std::to_string(sheetNumber) + ".xml");
  at = 0;
  while (nextElement(sheet, "<c r=\"", "</c>", at, attributes, body)) {
    // attributes: A1" t="s" ...
    const std::string ref = attributes.substr(0, attributes.find('"'));
    size_t letters = 0;
    int column = 0;
    while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z')
      column = column * 26 + (ref[letters++] - 'A' + 1);
    const int row = std::stoi(ref.substr(letters)) - 1;
    --column;
    if (static_cast<int>(rows.size()) <= row) rows.resize(row + 1);
    auto& cells = rows[row];
    if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
    size_t v = 0;
    std::string va, value;
    nextElement(body, "<v", "</v>", v, va, value);
    if (attributes.find("t=\"s\"") != std::string::npos) {
      const size_t index = std::stoul(value);
      cells[column].text = index < shared.size() ? shared[index] : "?";
    } else if (attributes.find("t=\"inlineStr\"") != std::string::npos) {
      // A text kept in its cell (a workbook written in constant memory).
      std::string text;
      size_t t = 0;
      std::string ta, tb;
      while (nextElement(body, "<t", "</t>", t, ta, tb)) text += tb;
      cells[column].text = xmlUnescape(text);
    } else {
      cells[column].text = value;
      cells[column].number = true;
    }
  }
  return rows;
}

}  // namespace testing_support
