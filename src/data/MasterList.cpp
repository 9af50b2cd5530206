/*
 * Loads a master list in two steps: loadMaster() decodes the scrambled file into lines, and
 * loadLines() reads the sections, builds the indexes and only then marks the list loaded. save()
 * merely records a path.
 */
#include "data/MasterList.h"

#include "core/AppUtil.h"
#include "core/Logger.h"

bool MasterList::save(const std::string& target) {
  setPath(target);
  return true;
}

DataTable* MasterList::table(std::string_view name) {
  for (DataTable* t : sections())
    if (t->name() == name) return t;
  return nullptr;
}

std::string MasterList::version() {
  DataTable* header = table("#HEADER");
  return header != nullptr ? header->cell(0, "Version") : std::string();
}

bool MasterList::loadLines(const StringList& lines, const std::string& path) {
  // A failed read ends here, so neither the path nor the loaded mark is set.
  if (!readLines(lines, word_, insertFail_)) return false;
  buildIndexes();
  setLoaded(true);
  setPath(path);
  return true;
}

bool MasterList::loadMaster(const std::string& path) {
  StringList lines;
  if (!AppUtil::decodeMasterFile(path, key_, lines)) {
    Logger::instance().write(word_ + " DECRYPT FAIL");
    return false;
  }
  return loadLines(lines, path);
}
