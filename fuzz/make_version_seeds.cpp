// Writes the seed corpus of fuzz_version_reader: small hand-made images and
// blocks (PE32 and PE32+, translation tables, fallback tables, Korean and
// non-cp949 strings, an image without resources).
#include <cstdio>
#include <fstream>
#include <string>

#include "PeBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_version_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  int n = 0;
  auto put = [&](const std::string& bytes) {
    std::ofstream out(dir + "/seed-" + std::to_string(n++), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(pebuild::programFile("ACME Corp", "Rocket", "5.1.2600.2180", "rocket.exe"));
  put(pebuild::programFile("ACME Corp", "Rocket", "8, 0, 0, 0", "rocket.exe", true));
  put(pebuild::programFile("", "", "", "setup.exe"));
  pebuild::VersionLayout layout;
  layout.translations = {{0x0412, 0x04B0}, {0x0409, 0x04E4}};
  layout.tables = {
      {u"041204b0", {{u"CompanyName", pebuild::utf16("한국회사")}}},
      {u"040904E4", {{u"ProductName", pebuild::utf16("Snow☃\r\nMan")}, {u"ProductVersion", u"1.0"}}}};
  const std::string block = pebuild::versionBlock(layout);
  put(pebuild::peImage(block).bytes);
  put(pebuild::peImage(block, true).bytes);
  put(block);
  put(pebuild::peImage("").bytes);
  std::printf("%d seeds in %s\n", n, dir.c_str());
  return 0;
}
