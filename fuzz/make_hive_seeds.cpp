// Writes the seed corpus of fuzz_hive: small hives as a Windows installation
// holds them (App Paths of every form in both views, the version values, a
// computer name, a large value in segments, a Korean key name).
#include <cstdio>
#include <fstream>
#include <string>

#include "HiveBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hive_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  auto put = [&](const std::string& bytes) {
    std::ofstream out(dir + "/seed-" + std::to_string(n++), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  const std::string app = "Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  HiveBuilder software;
  software.setString(app + "a.exe", "", "\"C:\\Program Files\\A\\a.exe\"");
  software.setString(app + "b.exe", "", "%ProgramFiles%\\B\\b.exe", 2);
  software.setString(app + "b.exe", "Path", "C:\\Program Files\\B");
  software.setString("WOW6432Node\\" + app + "c.exe", "", "C:\\Tools\\c.exe -x");
  software.setString(app + "한글.exe", "", "C:\\프로그램\\한글.exe");
  const std::string nt = "Microsoft\\Windows NT\\CurrentVersion";
  software.setString(nt, "ProductName", "Windows 10 Pro");
  software.setString(nt, "CurrentBuildNumber", "22631");
  software.setDword(nt, "CurrentMajorVersionNumber", 10);
  software.setString(nt, "SystemRoot", "C:\\WINDOWS");
  software.setString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files");
  software.setBytes(nt, "DigitalProductId4", 3, std::string(20000, '\x5A'));
  put(software.bytes());
  HiveBuilder system;
  system.setDword("Select", "Current", 1);
  system.setString("ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName", "PC-07");
  system.setString("ControlSet001\\Control\\ProductOptions", "ProductType", "WinNT");
  system.setString("ControlSet001\\Control\\Session Manager\\Environment", "PROCESSOR_ARCHITECTURE", "AMD64");
  put(system.bytes());
  std::printf("%d seeds in %s\n", n, dir.c_str());
  return 0;
}
