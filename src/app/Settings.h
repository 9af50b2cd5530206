// The user settings in InsSetting.ini beside the program, section "Setting":
// "DetailSearch" (read the version resource of every program file) and
// "EndClose" (close the program after a saved audit). Read anew on every use,
// so a change takes effect at once. Any value other than 0 counts as on.
#pragma once

#include <string>

namespace Settings {

std::string path();  // native path of InsSetting.ini
bool detailSearch();
bool endClose();
// Writes both keys ("%d"); false when the file cannot be written (the old
// values then stay in force).
bool save(bool detailSearch, bool endClose);

}  // namespace Settings
