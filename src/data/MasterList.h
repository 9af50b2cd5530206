// What the three master lists share: they are read from scrambled files,
// never written, and report failures with their own word.
#pragma once

#include <string>
#include <vector>

#include "core/DataFile.h"
#include "core/MasterFile.h"

class MasterList : public DataFile {
 public:
  // Records `path`; nothing is written (master lists arrive ready-made).
  bool save(const std::string& target) override;
  bool update() override { return true; }
  DataTable* table(std::string_view name) override;

  // Loads already decoded lines (the update checks a download this way).
  bool loadLines(const StringList& lines, const std::string& path);
  // The list's own version text (cell "Version" of "#HEADER").
  std::string version();

  // The key with which load() unscrambles the file (by default the key of
  // the shipped lists; the document sets the program context's key).
  void setKey(std::string key) { key_ = std::move(key); }
  const std::string& key() const { return key_; }

 protected:
  // `word` is "CHECKLIST", "FILTER" or "PACKAGE"; `insertFail` the refusal
  // prefixes of the sections in order.
  MasterList(std::string word, std::vector<std::string> insertFail)
      : word_(std::move(word)), insertFail_(std::move(insertFail)), key_(MasterFile::kDefaultKey) {}
  bool loadMaster(const std::string& path);
  // Called after the rows are read, to build the lookup indexes.
  virtual void buildIndexes() {}

 private:
  std::string word_;
  std::vector<std::string> insertFail_;
  std::string key_;
};
