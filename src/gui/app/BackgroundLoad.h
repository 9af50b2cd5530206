// A file read on a thread of its own while the window keeps painting: the
// progress dialog "파일 열기" shows the reading's stages (after a short while,
// so that a small file does not flash it), its "취소" asks the work to stop,
// and the call returns once the work has ended, the window's events handled
// meanwhile. Input to the window waits while the dialog is up.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class ResultIndex;
class RstFile;

namespace ui {

// What the work tells the dialog, from its thread.
class LoadProgress {
 public:
  // Stage `stage` (0, 1, ...) of the work has `done` of `total` units
  // behind it; false once the user asked to stop (the work then ends as
  // soon as it can, keeping nothing).
  bool report(int stage, uint64_t done, uint64_t total);
  bool stopRequested() const { return stop_.load(); }

 private:
  friend class BackgroundLoad;
  std::atomic<bool> stop_{false};
  std::atomic<int> stage_{0};
  std::atomic<uint64_t> done_{0}, total_{0};
  std::atomic<bool> reported_{false};
  // Called on the work's thread with every report (tests slow the work
  // down with it); may be empty.
  std::function<void()> pace_;
};

class BackgroundLoad {
 public:
  // One text per stage for the dialog, and the share of the bar (per
  // thousand) each stage takes, in order.
  struct Stage {
    QString text;
    int share = 1000;
  };

  // Runs `work` on a thread of its own and returns its answer once it has
  // ended; `stopped` tells whether the user asked it to stop before it
  // succeeded (its answer is then false). `pace`, when set, is called on the
  // work's thread with every report.
  // Without `cancellable` the dialog has no "취소" (a save under way).
  // A stage reported with a total of 0 shows a busy bar.
  static bool run(QWidget* parent, const std::vector<Stage>& stages,
                  const std::function<bool(LoadProgress&)>& work, bool& stopped,
                  const std::function<void()>& pace = {}, bool cancellable = true);
};

// The result file at the native `path` read into `rst` (a fresh object) and
// its history indexed into `index`, on a thread of its own under the dialog;
// false when it does not load (logged by the load) or was stopped
// (`stopped`).
bool loadResultInBackground(QWidget* parent, const std::string& path, RstFile& rst, ResultIndex& index,
                            bool& stopped, const std::function<void()>& pace = {}, bool cancellable = true);

}  // namespace ui
