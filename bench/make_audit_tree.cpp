// Makes the synthetic PC of the audit benchmark: a tree of 200,000 files in
// 20,100 folders, 2,000 of them program files with version resources, and a
// program folder whose checklist names 1,000 of them. With FILES (a multiple
// of 2,000) the tree has that many files in as many more top folders of 200
// folders of ten files each, one program file in every tenth folder.
//   make_audit_tree TREE HOME [FILES]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "PeBuilder.h"
#include "core/MasterFile.h"

namespace {

bool writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kSub = 200, kFilesPerFolder = 10;
  const long files = argc == 4 ? std::atol(argv[3]) : 200000;
  if (argc < 3 || argc > 4 || files <= 0 || files % (kSub * kFilesPerFolder) != 0) {
    std::fprintf(stderr, "usage: make_audit_tree TREE HOME [FILES, a multiple of 2000]\n");
    return 2;
  }
  const std::string tree = argv[1];
  const std::string home = argv[2];
  mkdir(tree.c_str(), 0755);
  mkdir(home.c_str(), 0755);
  const int topFolders = static_cast<int>(files / (kSub * kFilesPerFolder));
  int leaf = 0, made = 0, programs = 0;
  for (int t = 0; t < topFolders; ++t) {
    const std::string top = tree + "/dir" + std::to_string(t);
    mkdir(top.c_str(), 0755);
    for (int s = 0; s < kSub; ++s, ++leaf) {
      const std::string folder = top + "/sub" + std::to_string(s);
      mkdir(folder.c_str(), 0755);
      for (int f = 0; f < kFilesPerFolder; ++f, ++made) {
        if (f == 0 && leaf % 10 == 0) {
          const int p = programs++;
          const std::string n = std::to_string(p);
          writeFile(folder + "/prog" + n + ".exe",
                    pebuild::programFile("Company " + std::to_string(p % 97), "Product " + n,
                                         std::to_string(p % 20) + ".0.1", "prog" + n + ".exe"));
        } else {
          writeFile(folder + "/file" + std::to_string(f) + (f % 3 == 0 ? ".dll" : ".dat"), "");
        }
      }
    }
  }
  std::string plain = "#HEADER_START\r\n2026122301\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
  for (int p = 0; p < 1000; ++p) {
    const std::string n = std::to_string(p);
    plain += std::to_string(1000 + p) + "\tCompany " + std::to_string(p % 97) + "\tProduct " + n + "\t" +
             std::to_string(p % 20) + "\tprog" + n + ".exe\tPROG" + n + ".EXE\tCompany " +
             std::to_string(p % 97) + "\tProduct " + n + "\t1000\r\n";
  }
  plain += "#CHECKLIST_END\r\n";
  if (!writeFile(home + "/checklist.dat", MasterFile::scramble(plain, std::string(MasterFile::kDefaultKey))))
    return 1;
  std::printf("%d files (%d program files) in %d folders\n", made, programs, leaf + topFolders);
  return 0;
}
