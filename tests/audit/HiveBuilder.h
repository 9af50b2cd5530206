// Small registry hive files for the tests: a tree of keys and values written
// in the "regf" format as the system writes it (a base block with its
// checksum, one bin of cells, "lh" subkey lists sorted by the names in
// capitals with their hashes, values of up to four bytes kept in the value
// cell, larger ones in a cell of their own or, beyond 16344 bytes, in "db"
// segments). Checked against the system's own library in the hive reader's
// tests, so the files are what the system would read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class HiveBuilder {
 public:
  // Makes the key at `path` (names separated by backslashes) with its parents.
  void key(const std::string& path);
  // Sets value `name` ("" : the default value) of the key at `path`.
  void setBytes(const std::string& path, const std::string& name, uint32_t type, const std::string& data);
  // A string (UTF-8 here, UTF-16 with its zero in the hive), REG_SZ or
  // REG_EXPAND_SZ.
  void setString(const std::string& path, const std::string& name, const std::string& utf8,
                 uint32_t type = 1);
  void setDword(const std::string& path, const std::string& name, uint32_t value);

  // The hive file's bytes; `rootName` names the root key.
  std::string bytes(const std::string& rootName = "ROOT") const;

  // UTF-8 as UTF-16LE bytes.
  static std::string utf16(const std::string& utf8);

  // For the tests that damage a hive: where in the file `hive` (as bytes()
  // writes it) the cell data of the key at `path` starts, and of the value
  // `name` of that key; std::string::npos when not there. ASCII names only.
  static size_t keyAt(const std::string& hive, const std::string& path);
  static size_t valueAt(const std::string& hive, const std::string& path, const std::string& name);
  // The little-endian number at `at` of `bytes`; and written there.
  static uint32_t get32(const std::string& bytes, size_t at);
  static void set32(std::string& bytes, size_t at, uint32_t value);

 private:
  struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::pair<uint32_t, std::string>>> values;  // name, type, data
    std::vector<Node> children;
  };
  Node& at(const std::string& path);
  Node root_;
};
