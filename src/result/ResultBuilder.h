// Result building: the checked items of the aggregation view's program list
// become the program rows of a new result, with their installation counts, a
// first licensed count and one history row per installation; every PC of the
// totals becomes a PC of the result. Also on a worker thread of its own
// (ResultBuildThread), as the aggregation view runs it.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

class RstFile;
class TlsFile;

// One item of the aggregation view's program list: its number (column
// "순번", "%03d", running from 001 over "#PACKAGE", "#SWLIST", "#KEYLIST" and
// "#ADDLIST"), its kind (column "구분": "0" to "3") and its check mark.
struct ProgramListItem {
  std::string number;
  std::string kind;
  bool checked = false;
};

// The program list as the aggregation view fills it from the totals, in its
// fill order: every item checked except the registered programs
// ("#KEYLIST").
std::vector<ProgramListItem> defaultProgramList(const TlsFile& tls);

// Sets the check marks of `items` from a choice: "default" keeps them as
// defaultProgramList made them, "all" checks every item, otherwise a list of
// item positions ("순번", 1-based) joined by "," checks exactly those. False
// when a piece is no position of the list (`badPiece` names it; the marks
// are then unspecified).
bool selectPrograms(std::vector<ProgramListItem>& items, const std::string& choice, std::string& badPiece);

// Progress of a building: called with (0, checked items) first and then with
// the number of items done after each item.
using BuildProgress = std::function<void(int position, int range)>;

// Fills `rst`, a freshly constructed result, from the totals and the items in
// their display order. False (nothing changes) when no item is checked;
// `message` then holds "선택된 항목이 없습니다.". An item whose number and kind
// name no totals row is passed over. On success the result counts as loaded
// and unchanged (never saved).
bool buildResult(TlsFile& tls, const std::vector<ProgramListItem>& items, RstFile& rst, std::string& message,
                 const BuildProgress& progress = {});

// A result building on a worker thread of its own, for a window that keeps
// painting meanwhile. Every callback is called on the worker. `tls` and `rst`
// belong to the worker from start() until finished() has been called:
// nobody else may touch them meanwhile.
class ResultBuildThread {
 public:
  struct Callbacks {
    // As buildResult's progress.
    BuildProgress progress;
    // The last call, with buildResult's answer and message; the worker
    // touches nothing afterwards.
    std::function<void(bool built, const std::string& message)> finished;
  };
  ResultBuildThread(TlsFile& tls, std::vector<ProgramListItem> items, RstFile& rst, Callbacks callbacks);
  // Waits for the worker.
  ~ResultBuildThread();
  ResultBuildThread(const ResultBuildThread&) = delete;
  ResultBuildThread& operator=(const ResultBuildThread&) = delete;

  // Starts the worker; false (logged "RESULT : THREAD NULL") when it was
  // started before or no thread can be made.
  bool start();
  // Waits for the worker to end.
  void wait();

 private:
  TlsFile& tls_;
  std::vector<ProgramListItem> items_;
  RstFile& rst_;
  Callbacks callbacks_;
  std::thread thread_;
  bool started_ = false;
};
