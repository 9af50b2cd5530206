// The update worker on a thread of its own, for the update dialog: made by
// the start button, kept until the dialog closes, which must wait for it.
#pragma once

#include <atomic>
#include <thread>

#include "update/MasterUpdate.h"

class UpdateThread {
 public:
  // The message the dialog shows when start() fails (UTF-8; pass through
  // codepage::ko).
  static constexpr const char* kStartFailMessage =
      "체크리스트를 갱신 할 수 없습니다.\n프로그램 종료 후 다시 시도해 주십시요.";

  UpdateThread(UpdateJob job, UpdateObserver& observer) : job_(std::move(job)), observer_(observer) {}
  // Waits for the worker.
  ~UpdateThread();
  UpdateThread(const UpdateThread&) = delete;
  UpdateThread& operator=(const UpdateThread&) = delete;

  // Starts runUpdate on a new thread. False (logged "CHECKLIST UPDATE :
  // THREAD NULL") when the thread cannot be made, or when it was started
  // before: one object runs one update at most.
  bool start();
  // True from start() until the worker has made its last report.
  bool running() const { return running_.load(); }
  // Waits for the worker to end (returns at once when it never started).
  void wait();
  // The worker's result, once it has ended.
  bool succeeded() const { return succeeded_.load(); }
  // The lists the worker installed, once it has ended (wait() first); the
  // owner of the document installs them there. Empty after the first call.
  UpdateOutcome takeOutcome() { return std::move(outcome_); }

 private:
  UpdateJob job_;
  UpdateObserver& observer_;
  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> succeeded_{false};
  UpdateOutcome outcome_;
};
