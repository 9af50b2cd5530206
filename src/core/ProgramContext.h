// What the program knows about its surroundings once it has started: the
// program folder and the settings of InsSetting.ini. Made at start-up by the
// front end and passed to what needs it (document, log, master-list
// decoding, update); the two audit settings are read again where they are
// used (reloadSettings), the addresses and the key once.
#pragma once

#include <string>

struct ProgramContext {
  static constexpr const char* kSettingsFile = "InsSetting.ini";
  static constexpr const char* kSection = "Setting";

  std::string folder = "./";  // native, ends in "/"
  bool detailSearch = false;  // "DetailSearch": any value other than 0 is on
  bool endClose = false;      // "EndClose"
  // The key of the scrambled master lists: the environment variable
  // QUORVANTA_MASTER_KEY when set, else "MasterKey", else the key of the
  // shipped lists.
  std::string masterKey;
  std::string updateUrl;  // "UpdateURL" (string resource 61448)
  std::string manualUrl;  // "ManualURL" (string resource 61450)
  // The two web addresses behind the upper and the lower half of the desktop
  // program's banner ("" : the half opens nothing).
  std::string bannerUrl1;  // "BannerURL1"
  std::string bannerUrl2;  // "BannerURL2"

  // The context of the program folder `folder` (a final "/" is added): the
  // settings file there is read; a missing or unreadable file gives the
  // defaults.
  static ProgramContext load(const std::string& folder);
  // Reads "DetailSearch" and "EndClose" again from the settings file, so
  // that a value changed by hand or by another program counts: the settings
  // dialog calls it when it opens, an audit when it starts and before it
  // closes the program. A missing or unreadable file gives both off.
  void reloadSettings();
  // The folder of the running program, ending in "/" ("./" when unknown).
  static std::string executableFolder();

  std::string settingsPath() const { return folder + kSettingsFile; }
  std::string checkOutFolder() const { return folder + "CheckOut"; }

  // The settings dialog's save: writes "DetailSearch" and "EndClose" ("%d")
  // into section "Setting" and, when the file was written, holds the new
  // values. False when the file cannot be written: the old values stay in
  // force.
  bool saveSettings(bool newDetailSearch, bool newEndClose);
};
