// What a Windows installation on a disk mounted from another PC tells of
// itself through its own registry hives (Windows\System32\config\SOFTWARE
// and SYSTEM, read with the hive reader; nothing of this PC's registry): its
// registered applications, the environment a program of that PC starts with,
// its operating system's name as an audit on that PC writes it, its computer
// name and the user who logged on last. Everything is read once by load();
// afterwards the object is only read, from any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/RegisteredApps.h"
#include "platform/SystemInfo.h"

namespace hive {
class Hive;
}

class DiskRegistry : public platform::RegisteredApps {
 public:
  // Reads the hives of the installation whose Windows folder is the native
  // `windowsDir` (the hives' names found ignoring letter case). True when
  // the SOFTWARE hive was read without damage; else problem() tells why.
  // A hive damaged inside its cells still gives what was read before the
  // damage (open() is true then).
  bool load(const std::string& windowsDir);
  // Why the registered applications could not be read, or not all of them
  // (for the log: "HIVE MISSING : <path>" or "HIVE DAMAGED : <path>",
  // cp949); "" when they were.
  const std::string& problem() const { return problem_; }
  // True when either hive was read.
  bool anyHiveRead() const { return softwareRead_ || systemRead_; }

  // The App Paths entries of the 64-bit key, then those of the 32-bit view
  // (WOW6432Node) whose names the first does not hold, as on the PC itself.
  // open() is false when the SOFTWARE hive was not read at all.
  bool open() override { return softwareRead_; }
  bool entryName(int index, std::string& name) override;
  bool entryPath(const std::string& name, std::string& value) override;
  void close() override {}

  // The value of the environment variable `name` (ignoring letter case) as
  // that PC sets it for its programs: SystemRoot, windir, SystemDrive, the
  // program and common-files folders, ProgramData, ALLUSERSPROFILE, PUBLIC,
  // and the system environment of the SYSTEM hive. Per-user variables
  // (USERPROFILE, APPDATA, ...) cannot be told offline. UTF-8.
  bool environmentVariable(const std::string& name, std::string& value) const;

  // The Windows folder as that PC writes it ("C:\WINDOWS", its SystemRoot);
  // "" when the hive does not say.
  const std::string& systemRoot() const { return systemRoot_; }
  // The operating system's name as an audit on that PC writes it: by the
  // version the hives give (the same rules as the running system's), else
  // the hive's ProductName; "" when neither is there. UTF-8.
  const std::string& osName() const { return osName_; }
  // The version read from the hives (for the name rules).
  const platform::WindowsVersion& version() const { return version_; }
  // The computer name (ComputerName of the current control set); "".
  const std::string& computerName() const { return computerName_; }
  // The user who logged on last, without domain or computer part: the
  // logon screen's LastLoggedOnSAMUser, else LastLoggedOnUser, else
  // Winlogon's DefaultUserName (older systems); "" when none says.
  const std::string& lastUser() const { return lastUser_; }

 private:
  struct Entry {
    std::string name;   // UTF-8
    std::string value;  // the default value's text
    bool hasValue = false;
  };
  void readSoftware(const hive::Hive& software);
  void readSystem(const hive::Hive& system);
  void nameTheSystem(const std::string& productName);
  std::string expanded(const std::string& text) const;

  bool softwareRead_ = false;
  bool systemRead_ = false;
  bool architectureKnown_ = false;
  std::string problem_;
  std::vector<Entry> entries_;
  std::map<std::string, std::string> environment_;  // upper-case names
  std::string systemRoot_;
  std::string osName_;
  platform::WindowsVersion version_;
  std::string computerName_;
  std::string lastUser_;
};

// The native path of the file or folder `name` in the native `folder`: the
// exact name when it is there, else the first entry equal to it ignoring
// the letter case of ASCII letters (a Windows disk mounted on a system whose
// names keep their case); "" when there is none.
std::string findIgnoringCase(const std::string& folder, const std::string& name);
