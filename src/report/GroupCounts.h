// Installs and illegal copies per department: for each group (GROUP_NAME of
// the PCs) and program, the installations on the group's PCs and, for a
// result, the licences the group holds when they are known per group.
//
// The licences of a program are known per group when all of its
// installations lie in one group (a department's own result), or when a
// roll-up of department results recorded each department's licences beside
// the organisation's result (the file "<result>.groups") and the result's
// counts still add up to them. A program whose licences are known for the
// whole organisation only shows its installs per group.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/RoundCompare.h"

class RstFile;

// The licensed counts of each department, by program identity and group
// (cp949), with the department's installs, as a roll-up keeps them.
struct GroupLicences {
  struct Count {
    long long installed = 0, licensed = 0;
  };
  std::map<std::string, std::map<std::string, Count>> byProgram;  // identity -> group -> counts
  // The stored rows: GROUP_NAME, then the program's STATUS, DB_ID, GUBUN,
  // COMPANY, PRODUCT, VERSION, ORIGINAL_FILE, PRICE as in its result row,
  // then INSTALL_CNT and RIGHT_CNT of the group.
  std::vector<std::vector<std::string>> rows;
  // Adds a row and counts it in byProgram.
  void add(std::vector<std::string> row);
};

// The file a roll-up writes beside the result at `resultPath` (native).
std::string groupLicencesPath(const std::string& resultPath);
// Reads it; false (and `out` empty) when there is none or it is damaged.
bool loadGroupLicences(const std::string& path, GroupLicences& out);
// Writes it through a temporary file and a rename; 0 or an error number.
int saveGroupLicences(const std::string& path, const GroupLicences& licences);

struct GroupCounts {
  bool licences = false;           // a result: licensed counts where known
  bool wholeOrganisation = false;  // some program's licences are known only for all groups
  struct Line {
    int program;  // into programs
    long long installed = 0;
    long long licensed = -1;  // -1: not known for the group
  };
  struct Group {
    std::string name;
    int pcs = 0;
    std::vector<Line> lines;  // the programs installed in the group, in the file's order
  };
  struct Program {
    std::string status, company, product;
  };
  std::vector<Program> programs;
  std::vector<Group> groups;  // in the order of their first PC

  // Titles and cells of one line (cp949), as every output shows them.
  std::vector<std::string> titles() const;
  std::vector<std::string> cells(const Group& group, const Line& line, size_t number) const;
  // The table as aligned text for a terminal (cp949, LF).
  std::string text() const;
  // The line saying that licences are counted for the whole organisation.
  static std::string wholeOrganisationNote();
};

// The counts of a round (a totals or result file; `split` may be null).
GroupCounts groupCounts(const Round& round, const GroupLicences* split);

// The same counts gathered from installations handed over in any order and
// from several threads: a suite counts once per PC however its rows are
// spread. For a history read in pieces.
class GroupTally {
 public:
  // The programs and PCs of `round` (its installations are not looked at);
  // add() may run on `slots` threads at once, each with its own slot.
  GroupTally(const Round& round, unsigned slots);
  ~GroupTally();
  GroupTally(const GroupTally&) = delete;
  GroupTally& operator=(const GroupTally&) = delete;
  // One installation of `program` (into the round's programs) on PC `pc`.
  void add(unsigned slot, int pc, int program);
  // The counts of everything added, as groupCounts() makes them.
  GroupCounts counts(const GroupLicences* split) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
