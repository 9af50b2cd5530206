// Writes realistic audit files (.ipt) for the collection benchmark:
//   quorvanta_gen_audits OUT_DIR COUNT [SEED]
// Each PC has the operating-system row, 60 to 120 checklist programs drawn
// with a skewed popularity from a pool of a few thousand (the members of the
// sample package list among them, often as a whole suite edition), some
// registered and a few hand-added programs; one PC in twenty is a Mac audit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Codepage.h"

namespace {

// Generates audit files from a single random engine: it first fills a pool of programs, then for
// each PC draws a subset of that pool and writes one text file. The pool's order is a contract,
// because main picks suite members and synthetic programs by their index in it. Text is assembled
// in memory section by section, with row joining the cells of a line, and written in one go. The
// same build, seed and count give the same files.
struct Program {
  std::string dbId, company, product, version, original, dispCompany, dispProduct, price, folder;
};

// The order of the add calls fixes the indexes main relies on: 0 to 4 office, 5 to 9 adobe, 10 to
// 12 hancom, and 13 to 3012 the synthetic programs. Inserting an entry before the end shifts them,
// and the suite lists and the 13 in main must then change too.
std::vector<Program> makePool(std::mt19937& random) {
  std::vector<Program> pool;
  auto add = [&pool](std::string id, std::string company, std::string product, std::string version,
                     std::string file, std::string dispCompany, std::string dispProduct, std::string price) {
    // file and dispCompany are copied, not moved, because the last initializer still reads them to
    // build the folder. "WINWORD.EXE" of "Microsoft" gives "C:\Program Files\Microsoft\WINWORD".
    pool.push_back({std::move(id), std::move(company), std::move(product), std::move(version), file,
                    dispCompany, std::move(dispProduct), std::move(price),
                    "C:\\Program Files\\" + dispCompany + "\\" + file.substr(0, file.find('.'))});
  };
  // The members of the sample suites (package.dat).
  const char* office[] = {"WINWORD.EXE", "EXCEL.EXE", "POWERPNT.EXE", "OUTLOOK.EXE", "MSACCESS.EXE"};
  // Paired with office by index, so both arrays need the five entries the loop below walks.
  const char* officeNames[] = {"Word 2010", "Excel 2010", "PowerPoint 2010", "Outlook 2010", "Access 2010"};
  for (int i = 0; i < 5; ++i)
    add(std::to_string(1001 + i), "Microsoft Corporation", "Microsoft Office 2010", "14", office[i],
        "Microsoft", officeNames[i], "340000");
  const char* adobe[] = {"Photoshop.exe", "Illustrator.exe", "InDesign.exe", "Acrobat.exe",
                         "Dreamweaver.exe"};
  for (int i = 0; i < 5; ++i)
    add(std::to_string(1101 + i), "Adobe Systems Incorporated", "Adobe CS6", "13", adobe[i], "Adobe",
        std::string(adobe[i], std::string(adobe[i]).find('.')) + " CS6", "990000");
  const char* hancom[] = {"Hwp.exe", "HCell.exe", "HShow.exe"};
  for (int i = 0; i < 3; ++i)
    add(std::to_string(1201 + i), codepage::ko("한글과컴퓨터"), codepage::ko("한컴오피스 2010"), "8",
        hancom[i], codepage::ko("한글과컴퓨터"), codepage::ko("한컴오피스 ") + hancom[i], "88000");
  // Synthetic programs of listed and unlisted vendors.
  const std::vector<std::string> vendors = {"Microsoft",
                                            "Adobe",
                                            "Symantec",
                                            "Borland",
                                            "Quark",
                                            codepage::ko("한글과컴퓨터"),
                                            codepage::ko("세중나모인터렉티브"),
                                            codepage::ko("안철수연구소"),
                                            codepage::ko("이스트소프트"),
                                            codepage::ko("인텔리코리아"),
                                            "Autodesk",
                                            "Corel",
                                            "Oracle",
                                            "SAP",
                                            "Mathworks",
                                            "Wolfram",
                                            "JetBrains",
                                            "Embarcadero",
                                            "Nero",
                                            "Roxio",
                                            "WinZip",
                                            "RARLAB",
                                            "TeamViewer",
                                            "VMware",
                                            "Citrix",
                                            "Bentley",
                                            codepage::ko("알집소프트"),
                                            codepage::ko("네오위즈"),
                                            codepage::ko("디지털아리아"),
                                            "Cyberlink"};
  // Ids run from 3000 to 5999, clear of the suite members' 1001 to 1203. Prices are whole
  // thousands from 1000 to 200000.
  for (int i = 0; i < 3000; ++i) {
    const std::string& v = vendors[random() % vendors.size()];
    const std::string n = std::to_string(i);
    add(std::to_string(3000 + i), v + " Inc.", "Product " + n, std::to_string(1 + random() % 12),
        "prog" + n + ".exe", v, "Product " + n + " " + std::to_string(2000 + random() % 26),
        std::to_string((1 + random() % 200) * 1000));
  }
  return pool;
}

// Joins the cells with tabs and ends the line with CR LF. Nothing is escaped, so a cell must not
// contain a tab or a line break.
std::string row(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) s += '\t';
    s += cells[i];
  }
  return s + "\r\n";
}

}  // namespace

// Returns 2 on missing arguments and 1 at the first file that cannot be written, leaving the files
// before it in place. OUT_DIR must already exist, since nothing here creates it.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvanta_gen_audits OUT_DIR COUNT [SEED]\n");
    return 2;
  }
  const std::string out = argv[1];
  const int count = std::atoi(argv[2]);
  // This engine feeds the pool and then each PC in turn, so one draw added or removed changes
  // everything generated after it. No draw depends on COUNT, so a larger count with the same seed
  // extends the same series of PCs.
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 20261223u);
  const std::vector<Program> pool = makePool(random);
  const std::vector<std::pair<std::string, std::string>> systems = {{"Windows XP Professional", "323400"},
                                                                    {"Windows 7 Professional", "250000"},
                                                                    {"Windows 10 Pro", "280000"},
                                                                    {"Windows 10 Home", "208000"},
                                                                    {"Windows 11 Pro", "289000"}};
  // Each list holds pool indexes. Some name a whole suite and others a part of it, such as {0, 1}
  // for Word and Excel alone.
  const std::vector<std::vector<int>> suites = {{0, 1, 2},       {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {5, 6, 7, 8},
                                                {5, 6, 7, 8, 9}, {10, 11, 12}, {0, 1},          {5, 7}};
  const std::vector<std::string> groups = {codepage::ko("본사"), codepage::ko("서울지사"),
                                           codepage::ko("부산지사"), "Sales", "Lab"};
  // Skewed popularity: low indices of the synthetic part are common.
  std::exponential_distribution<double> popularity(1.0 / 400.0);

  // The PC number is zero-padded by adding a power of ten and dropping the leading 1: PC 42
  // becomes "PC00042", or "PC0000042" when COUNT is above 100,000. The number keeps file names
  // distinct even within one group.
  for (int pc = 0; pc < count; ++pc) {
    const bool mac = random() % 20 == 0;
    const std::string group = groups[random() % groups.size()];
    // Five digits up to 100,000 PCs (the names of earlier runs), seven above.
    const std::string pcName = "PC" + (count <= 100000 ? std::to_string(100000 + pc).substr(1)
                                                       : std::to_string(10000000 + pc).substr(1));
    std::string text =
        "#HEADER_START\r\n" + row({mac ? "6" : "1", "20261223_101500", "-"}) + "#HEADER_END\r\n";
    text += "#USERINFO_START\r\n" +
            row({group, pcName, "user" + std::to_string(pc), "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz",
                 mac ? "macOS 13" : systems[random() % systems.size()].first, std::to_string(random() % 2),
                 "-"}) +
            "#USERINFO_END\r\n#SWLIST_START\r\n";
    const auto& os = systems[random() % systems.size()];
    // The operating-system row is written apart from the chosen programs, so it does not count
    // toward their 60 to 120.
    if (!mac) text += row({"0", "-", "-", "-", "-", "-", "Microsoft", os.first, os.second, "C:\\WINDOWS"});
    // A set, so a program drawn twice is listed once per PC.
    std::set<int> chosen;
    if (random() % 2 == 0)
      for (int i : suites[random() % suites.size()]) chosen.insert(i);
    // The remainder is 0 to 60, which gives 60 to 120 programs. Suite members already chosen count
    // toward it.
    const int programs = 60 + static_cast<int>(random() % 61);
    // A repeated draw leaves the size unchanged and the loop draws again. It can finish because
    // the 3,000 synthetic programs far exceed the 120 needed.
    while (static_cast<int>(chosen.size()) < programs) {
      // The draw averages 400, so about 63 percent fall in the first 400 synthetic programs. The
      // remainder folds the long tail back into range: 3005.7 becomes 3005, then 5, and selects
      // index 18. Adding 13 skips the suite members, which therefore come only from the suite
      // draw.
      int i = 13 + static_cast<int>(popularity(random)) % 3000;
      chosen.insert(i);
    }
    std::vector<int> order(chosen.begin(), chosen.end());
    // The set iterates in ascending order, so without the shuffle suite members and popular
    // programs would head every list.
    std::shuffle(order.begin(), order.end(), random);
    for (int i : order) {
      const Program& p = pool[static_cast<size_t>(i)];
      text += row({p.dbId, p.company, p.product, p.version, p.original, p.original, p.dispCompany,
                   p.dispProduct, p.price, p.folder});
    }
    text += "#SWLIST_END\r\n#KEYLIST_START\r\n";
    if (!mac) {
      // The count, 5 to 15, is drawn once when the loop starts. Tool numbers are not checked for
      // repeats, so one PC can list the same tool twice.
      for (int k = 5 + static_cast<int>(random() % 11); k > 0; --k) {
        const std::string n = std::to_string(static_cast<int>(popularity(random)) % 4000);
        text += row({"Vendor " + n, "Tool " + n, std::to_string(1 + random() % 5), "tool" + n + ".exe",
                     "tool" + n + ".exe", "C:\\Program Files\\Tool " + n});
      }
    }
    text += "#KEYLIST_END\r\n#ADDLIST_START\r\n";
    // A Mac stops at the first condition and makes no draw here. About a quarter of the other PCs
    // get a single hand-added row.
    if (!mac && random() % 4 == 0)
      text += row({codepage::ko("수기입력"), "Manual " + std::to_string(random() % 50), "1", "-", "-", "-"});
    // The section markers are written even when no rows lie between them, as in a Mac's key and
    // add lists.
    text += "#ADDLIST_END\r\n";

    // Only the file name is converted to the native encoding; the group inside the text keeps its
    // original bytes.
    const std::string path = out + "/" + codepage::cp949ToNative(group) + "_" + pcName + ".ipt";
    // Binary mode keeps the CR LF line ends exactly as built. An existing file of the same name is
    // overwritten.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The result of fclose is checked too, because buffered data may reach the disk only then and
    // a full disk can show up that late.
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
