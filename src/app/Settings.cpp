/*
 * Stores two switches as the texts "1" and "0"; each call builds its own IniFile from path(), so
 * AppUtil's application folder has to be set first.
 */
#include "app/Settings.h"

#include "core/AppUtil.h"
#include "core/IniFile.h"

namespace Settings {

std::string path() { return AppUtil::instance().appFolder() + "InsSetting.ini"; }

bool detailSearch() { return IniFile(path()).intValue("Setting", "DetailSearch", 0) != 0; }

bool endClose() { return IniFile(path()).intValue("Setting", "EndClose", 0) != 0; }

bool save(bool detail, bool close) {
  IniFile ini(path());
  ini.setValue("Setting", "DetailSearch", detail ? "1" : "0");
  ini.setValue("Setting", "EndClose", close ? "1" : "0");
  return ini.save();
}

}  // namespace Settings
