// What the result view asks of a result's history on every action, made once:
// the "#PCHISTORY" rows of each program (deleted or not, in file order), the
// groups of the PCs (GROUP_NAME, in the order of their first PC) and, for each
// program, the groups on whose PCs it has an installation not marked deleted.
// Made in one pass over the history, on several threads where it is large
// (the thread that loaded a result can make it before the window gets the
// result); a program whose installations are marked again is looked at anew
// alone. The answers are those of ResultGroups' functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class RstFile;

class ResultIndex {
 public:
  // Told how many of the history's rows are looked at so far; a false
  // answer stops the making. Called on the thread that makes the index.
  using Progress = std::function<bool(uint64_t done, uint64_t total)>;

  // Makes the index of `rst` (reads it only). False, the index left empty,
  // when `progress` answered false.
  bool build(const RstFile& rst, const Progress& progress = {});
  void clear();
  // Whether made for this result object with its present number of history
  // rows (an object replaced by another one at the same place is not told
  // apart: whoever replaces the result clears the index).
  bool isFor(const RstFile* rst) const;
  bool empty() const { return rst_ == nullptr; }

  // The history rows whose SW_ID reads as `program`; empty outside the list.
  const std::vector<int>& installations(int program) const;
  const std::vector<std::string>& groups() const { return groups_; }
  // For each "#SWLIST" row: whether a PC of `group` has an installation of
  // it that is not marked deleted.
  std::vector<char> programsOfGroup(std::string_view group) const;
  // The groups of `program` made again from its installations as they are
  // marked now (after they were marked again).
  void refreshProgram(const RstFile& rst, int program);

 private:
  const RstFile* rst_ = nullptr;
  int historyRows_ = -1;
  std::vector<std::vector<int>> installations_;
  std::vector<std::string> groups_;
  std::vector<int> groupOfUser_;                 // "#USERINFO" row -> group number
  std::vector<std::vector<uint32_t>> groupsOf_;  // program -> its group numbers, ascending
};
