/*
 * Fills a plain value from the settings file in the program folder and writes two of its switches
 * back. load() sets the folder before anything else, because settingsPath() is built from it, and
 * reloadSettings() and saveSettings() go through the same path later. Each read names its own
 * fallback, so an absent entry needs no special handling by callers.
 */
#include "core/ProgramContext.h"

#include "core/IniFile.h"
#include "core/MasterFile.h"
#include "platform/Path.h"
#include "platform/Platform.h"

namespace {

// The folder with one separator at its end (the system's own where it has
// none): a folder given as C:\Quorvanta\ keeps its own.
std::string withSlash(const std::string& folder) {
  // An empty folder becomes "." first, so that file names joined to it stay relative to the
  // current folder.
  return platform::path::withTrailingSeparator(folder.empty() ? std::string(".") : folder);
}

}  // namespace

ProgramContext ProgramContext::load(const std::string& folder) {
  ProgramContext context;
  context.folder = withSlash(folder);
  const IniFile ini(context.settingsPath());
  context.detailSearch = ini.intValue(kSection, "DetailSearch", 0) != 0;
  context.endClose = ini.intValue(kSection, "EndClose", 0) != 0;
  context.masterKey = MasterFile::keyInForce(ini.value(kSection, "MasterKey", ""));
  context.updateUrl = ini.value(kSection, "UpdateURL", "");
  context.manualUrl = ini.value(kSection, "ManualURL", "");
  context.bannerUrl1 = ini.value(kSection, "BannerURL1", "");
  context.bannerUrl2 = ini.value(kSection, "BannerURL2", "");
  return context;
}

void ProgramContext::reloadSettings() {
  const IniFile ini(settingsPath());
  detailSearch = ini.intValue(kSection, "DetailSearch", 0) != 0;
  endClose = ini.intValue(kSection, "EndClose", 0) != 0;
}

std::string ProgramContext::executableFolder() {
  const std::string folder = platform::path::folderOf(platform::executablePath());
  return folder.empty() ? std::string("./") : platform::path::withTrailingSeparator(folder);
}

bool ProgramContext::saveSettings(bool newDetailSearch, bool newEndClose) {
  // Starts from the file as it is now, not from what load() read at start-up.
  IniFile ini(settingsPath());
  ini.setValue(kSection, "DetailSearch", newDetailSearch ? "1" : "0");
  ini.setValue(kSection, "EndClose", newEndClose ? "1" : "0");
  // Returning here keeps the switches in memory from running ahead of the file.
  if (!ini.save()) return false;
  detailSearch = newDetailSearch;
  endClose = newEndClose;
  return true;
}
