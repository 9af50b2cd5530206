/*
 * Runs a long work on its own thread while a local event loop keeps the window alive. The two
 * threads share a LoadProgress: the work writes its figures there through report(), a timer reads
 * them to move the bar, and a cancel sets the stop flag that the next report() returns. run()
 * joins the thread before it returns, so what the work refers to need only outlive that call.
 */
#include "gui/app/BackgroundLoad.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <vector>

#include "result/ResultIndex.h"
#include "result/RstFile.h"

namespace ui {

namespace {

// The dialog goes only with its work: Escape and the window's close button
// ask a work that can stop to stop (as "취소" does) and do nothing to one
// that cannot, whose dialog stays up until it has ended.
class LoadDialog : public QProgressDialog {
 public:
  LoadDialog(const QString& label, const QString& cancelText, QWidget* parent, bool cancellable)
      : QProgressDialog(label, cancelText, 0, 1000, parent), cancellable_(cancellable) {}

 protected:
  // QDialog's own reject() is not called, since it would hide the dialog while the thread still
  // runs.
  void reject() override {
    if (cancellable_) emit canceled();
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (cancellable_) emit canceled();
  }

 private:
  bool cancellable_;
};

}  // namespace

bool LoadProgress::report(int stage, uint64_t done, uint64_t total) {
  // The figures only feed the display, so relaxed order is enough: a mix of two reports is put
  // right at the next tick.
  reported_.store(true, std::memory_order_relaxed);
  stage_.store(stage, std::memory_order_relaxed);
  total_.store(total, std::memory_order_relaxed);
  done_.store(done, std::memory_order_relaxed);
  if (pace_) pace_();
  return !stop_.load();
}

bool BackgroundLoad::run(QWidget* parent, const std::vector<Stage>& stages,
                         const std::function<bool(LoadProgress&)>& work, bool& stopped,
                         const std::function<void()>& pace, bool cancellable) {
  LoadProgress progress;
  progress.pace_ = pace;
  LoadDialog dialog(stages.empty() ? QString() : stages.front().text, QStringLiteral("취소"), parent,
                    cancellable);
  dialog.setObjectName(QStringLiteral("loadProgress"));
  dialog.setWindowTitle(QStringLiteral("파일 열기"));
  dialog.setWindowModality(Qt::WindowModal);
  // Otherwise a bar that reaches 1000 would reset and close the dialog before the work has ended.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(300);
  // The first setValue() starts the clock that the minimum duration is measured by.
  dialog.setValue(0);
  if (!cancellable) dialog.setCancelButton(nullptr);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&progress, &dialog, cancellable] {
    // The signal can come without a button: the main window emits it when asked to close during a
    // load.
    if (!cancellable) return;
    progress.stop_ = true;
    dialog.setLabelText(QStringLiteral("취소하는 중입니다..."));
    dialog.setCancelButton(nullptr);
  });

  // The bar follows the work's reports four times a second and more.
  QTimer follow;
  auto show = [&] {
    // (cancel() called on the dialog stops the work as its button does.)
    if (cancellable && dialog.wasCanceled()) progress.stop_ = true;
    if (progress.stop_) return;
    // Keeps a stage number beyond the list inside it; with no stages at all the result is 0.
    const int stage = std::clamp(progress.stage_.load(std::memory_order_relaxed), 0,
                                 std::max(0, static_cast<int>(stages.size()) - 1));
    const uint64_t total = progress.total_.load(std::memory_order_relaxed);
    const uint64_t done = std::min(progress.done_.load(std::memory_order_relaxed), total);
    // The bar starts after the shares of the earlier stages. With shares 800 and 200, stage 1 at
    // 50 of 100 gives 800 + 50 * 200 / 100 = 900.
    int before = 0;
    for (int s = 0; s < stage; ++s) before += stages[static_cast<size_t>(s)].share;
    const int share = stages.empty() ? 1000 : stages[static_cast<size_t>(stage)].share;
    const int value =
        before + (total == 0 ? 0 : static_cast<int>(done * static_cast<uint64_t>(share) / total));
    if (!stages.empty() && dialog.labelText() != stages[static_cast<size_t>(stage)].text)
      dialog.setLabelText(stages[static_cast<size_t>(stage)].text);
    // A stage whose size is not told: a busy bar.
    const bool busy = total == 0 && progress.reported_.load(std::memory_order_relaxed);
    // A range of 0 to 0 is how Qt shows a busy bar. Before the first report the total is 0 as
    // well, which `reported_` tells apart.
    if (busy != (dialog.maximum() == 0)) dialog.setRange(0, busy ? 0 : 1000);
    if (busy) return;
    // The bar only moves forward, even if a report gives a smaller figure.
    if (value > dialog.value()) dialog.setValue(std::min(value, 1000));
  };
  QObject::connect(&follow, &QTimer::timeout, &dialog, show);
  follow.start(50);

  QEventLoop loop;
  std::atomic<bool> finished{false};
  bool answer = false;
  std::thread worker([&] {
    answer = work(progress);
    finished = true;
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  // Work that ended before this test skips the loop. If it ends just after, the queued quit waits
  // until exec() handles events; a direct quit would be lost, because exec() starts afresh.
  if (!finished) loop.exec();
  // The join also makes `answer`, a plain bool written by the thread, readable here.
  worker.join();
  follow.stop();
  if (cancellable && dialog.wasCanceled()) progress.stop_ = true;
  dialog.hide();
  // A cancel that comes too late does not count: when the work answered true, its result is kept.
  stopped = !answer && progress.stop_;
  return answer;
}

bool loadResultInBackground(QWidget* parent, const std::string& path, RstFile& rst, ResultIndex& index,
                            bool& stopped, const std::function<void()>& pace, bool cancellable) {
  const bool loaded = BackgroundLoad::run(
      parent,
      {{QStringLiteral("결과 파일을 읽는 중입니다..."), 800},
       {QStringLiteral("설치 정보를 정리하는 중입니다..."), 200}},
      [&](LoadProgress& progress) {
        rst.setReadProgress(
            [&progress](uint64_t done, uint64_t total) { return progress.report(0, done, total); });
        if (!rst.load(path)) return false;
        // Moves the label to the second stage at once; the total of 1 avoids a busy bar.
        progress.report(1, 0, 1);
        return index.build(
            rst, [&progress](uint64_t done, uint64_t total) { return progress.report(1, done, total); });
      },
      stopped, pace, cancellable);
  // The callback refers to the LoadProgress inside run(), which is gone by now.
  rst.setReadProgress({});
  return loaded;
}

}  // namespace ui
