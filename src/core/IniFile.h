// A small reader and writer of initialisation files: "[Section]" lines and
// "key=value" lines below them. Section and key names compare without regard
// to ASCII case; values are kept as written (cp949 bytes).
#pragma once

#include <string>
#include <vector>

class IniFile {
 public:
  // Reads `path` (native); a missing or unreadable file reads as empty.
  explicit IniFile(std::string path);

  std::string value(const std::string& section, const std::string& key, const std::string& fallback) const;
  // The integer of a value ("12abc" gives 12, as the platform's reader does);
  // `fallback` when the key is missing or does not start with a number.
  int intValue(const std::string& section, const std::string& key, int fallback) const;

  void setValue(const std::string& section, const std::string& key, const std::string& value);
  // Writes the file through a temporary file and a rename. False on failure
  // (the old file is then untouched).
  bool save() const;

 private:
  struct Line {
    std::string text;     // the line as read, for lines that are kept as they are
    std::string section;  // section this line belongs to
    std::string key;      // key of a key=value line, "" otherwise
    std::string value;
    bool isSection = false;
  };
  std::string path_;
  std::vector<Line> lines_;
};
