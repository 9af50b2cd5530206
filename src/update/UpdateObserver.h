// Where the master-list update reports. UpdateObserver receives the worker's
// reports (on the worker's thread: a window adapter hands them over to the
// window thread, queued); UpdateUi is what the update command needs of the
// program around it (on the thread that owns the document).
#pragma once

#include <string>

struct UpdateJob;
struct LocalLists;

class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // One unit of the progress bar, whose range is 0 .. kUpdateSteps; a run
  // always makes exactly kUpdateSteps steps, whichever stages ran.
  virtual void step() = 0;
  // The whole report text as it stands now (cp949, lines ended by CR LF).
  virtual void reportText(const std::string& text) = 0;
  // The status line above the progress bar (cp949).
  virtual void statusText(const std::string& text) = 0;
  // The last report: true when every stage that ran succeeded. The worker
  // touches neither the document nor the observer after this call.
  virtual void finished(bool allSucceeded) = 0;
};

class UpdateUi {
 public:
  virtual ~UpdateUi() = default;
  // The wait cursor on or off.
  virtual void waitCursor(bool on) = 0;
  // A message box with an OK button (cp949 text); `error` asks for the error
  // look, otherwise it is a notice.
  virtual void message(const std::string& text, bool error) = 0;
  // The lists in use, from the document (loaded on this call when needed).
  virtual LocalLists localLists() = 0;
  // Opens the update dialog for `job` and returns when it is closed; the
  // dialog installs the outcome of the run into the document.
  virtual void openUpdateDialog(const UpdateJob& job) = 0;
};
