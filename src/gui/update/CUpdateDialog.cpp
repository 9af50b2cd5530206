/*
 * Carries the update from the version check to the new lists in the document. onUpdate() checks
 * the versions on a thread while a local event loop runs, then decideUpdate() acts through
 * DesktopUpdateUi, which can open the dialog. The dialog starts one UpdateThread, whose reports
 * come in on that thread and are posted to the GUI thread, where alone the widgets may be touched.
 * The last report leads to onWorkerFinished(), which waits for the thread before it takes the
 * outcome; worker_ and installed_ together decide whether the dialog may close.
 */
#include "gui/update/CUpdateDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "appcore/CQuorvanta5Doc.h"
#include "core/Codepage.h"
#include "data/ChecklistFile.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "update/DefaultDownloader.h"
#include "update/UpdateThread.h"

namespace {

// What the update command needs of the desktop: the cursor, the message
// boxes, the document's lists and the dialog.
class DesktopUpdateUi : public UpdateUi {
 public:
  DesktopUpdateUi(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent)
      : context_(context), document_(document), parent_(parent) {}
  // Covers a command that ends with the wait cursor still on.
  ~DesktopUpdateUi() override {
    if (cursor_) QApplication::restoreOverrideCursor();
  }
  void waitCursor(bool on) override {
    // Qt stacks override cursors, so a second "on" without this test would need two restores and
    // leave the wait cursor behind.
    if (on == cursor_) return;
    cursor_ = on;
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  }
  void message(const std::string& text, bool) override { context_.prompter->inform(parent_, ui::toQ(text)); }
  LocalLists localLists() override {
    return {document_.checklist(), document_.package(), document_.filter()};
  }
  void openUpdateDialog(const UpdateJob& job) override {
    // The override cursor applies to the whole application and would otherwise stay over the
    // dialog while exec() runs.
    waitCursor(false);
    CUpdateDialog dialog(context_, document_, job, parent_);
    dialog.exec();
  }

 private:
  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  QWidget* parent_;
  bool cursor_ = false;
};

}  // namespace

void CUpdateDialog::onUpdate(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent) {
  std::unique_ptr<Downloader> downloader = defaultDownloader();
  DesktopUpdateUi updateUi(context, document, parent);
  updateUi.waitCursor(true);
  // "ver.dat" downloads on a worker: the window keeps painting meanwhile
  // (what the user does is held back until the check is done).
  VersionCheck check;
  QEventLoop loop;
  std::thread worker([&] {
    check = checkServerVersions(*context.program, *downloader);
    // The quit is posted, not called: if the check ends before loop.exec() begins, the event waits
    // in the queue and still ends the loop, whereas a direct quit() would be lost and the loop
    // would never return.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The thread writes `check` and uses `downloader` by reference, so it must have ended before
  // either is used again or goes out of scope.
  worker.join();
  decideUpdate(*context.program, check, *downloader, updateUi);
}

CUpdateDialog::CUpdateDialog(ui::WindowContext& context, CQuorvanta5Doc& document, UpdateJob job,
                             QWidget* parent)
    : QDialog(parent), context_(context), document_(document), job_(std::move(job)) {
  setObjectName(QStringLiteral("142"));
  setWindowTitle(QStringLiteral("Update"));
  auto* box = new QGroupBox(this);
  status_ = new QLabel(QStringLiteral("최신 파일을 다운로드 합니다."), box);
  status_->setObjectName(QStringLiteral("1047"));
  progress_ = new QProgressBar(box);
  progress_->setObjectName(QStringLiteral("1046"));
  progress_->setAccessibleName(QStringLiteral("최신 파일을 다운로드 합니다."));
  // Each step() report adds one, so the bar is full after kUpdateSteps of them.
  progress_->setRange(0, kUpdateSteps);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(14);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->addWidget(status_);
  boxLayout->addWidget(progress_);
  start_ = new QPushButton(QStringLiteral("시 작"), this);
  start_->setObjectName(QStringLiteral("1"));
  start_->setDefault(true);
  close_ = new QPushButton(QStringLiteral("종 료"), this);
  close_->setObjectName(QStringLiteral("2"));
  report_ = new QPlainTextEdit(this);
  report_->setObjectName(QStringLiteral("1017"));
  report_->setAccessibleName(QStringLiteral("업데이트 내용"));
  report_->setReadOnly(true);
  // The report's ruled lines stay whole; a long line scrolls.
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 10);
  layout->addWidget(box);
  layout->addLayout(buttons);
  layout->addWidget(report_, 1);
  resize(340, 360);
  connect(start_, &QPushButton::clicked, this, &CUpdateDialog::onStart);
  connect(close_, &QPushButton::clicked, this, &CUpdateDialog::reject);
}

CUpdateDialog::~CUpdateDialog() {
  // The worker holds a reference to this dialog as its observer, so destruction blocks until the
  // thread has ended. Reports still queued by then are discarded by Qt along with their receiver.
  if (worker_) worker_->wait();
}

// worker_ stays set after a finished update, which also keeps onStart() from running twice;
// installed_ is what ends the running state.
bool CUpdateDialog::running() const { return worker_ && !installed_; }

void CUpdateDialog::onStart() {
  if (worker_) return;  // one update per dialog
  start_->setEnabled(false);
  close_->setEnabled(false);
  worker_ = std::make_unique<UpdateThread>(job_, *this);
  if (!worker_->start()) {
    // With worker_ empty again, running() is false and the user can close the dialog or try once
    // more. This is done before the message, which runs its own event loop.
    worker_.reset();
    close_->setEnabled(true);
    start_->setEnabled(true);
    context_.prompter->inform(this, ui::u8(UpdateThread::kStartFailMessage));
  }
}

// Esc and the window's close button also arrive here through QDialog, so this one test covers
// every way the user can close the dialog.
void CUpdateDialog::reject() {
  // The worker uses the dialog until its last report, and its lists go into
  // the document after it: closing waits for both.
  if (running()) return;
  QDialog::reject();
}

void CUpdateDialog::step() {
  // The old value is read inside the posted call, on the GUI thread, so steps queued close
  // together each count.
  QMetaObject::invokeMethod(
      this, [this] { progress_->setValue(progress_->value() + 1); }, Qt::QueuedConnection);
}

void CUpdateDialog::reportText(const std::string& text) {
  // The text is converted and captured by value, because the caller's string may be gone when the
  // call runs.
  QMetaObject::invokeMethod(
      this, [this, text = ui::toQ(text)] { report_->setPlainText(text); }, Qt::QueuedConnection);
}

void CUpdateDialog::statusText(const std::string& text) {
  QMetaObject::invokeMethod(
      this,
      [this, text = ui::toQ(text)] {
        status_->setText(text);
        // The step bar is announced with the stage it shows.
        progress_->setAccessibleName(text);
      },
      Qt::QueuedConnection);
}

void CUpdateDialog::finished(bool allSucceeded) {
  // Posted from the same thread as the other reports, so it is handled after all of them.
  QMetaObject::invokeMethod(
      this, [this, allSucceeded] { onWorkerFinished(allSucceeded); }, Qt::QueuedConnection);
}

void CUpdateDialog::onWorkerFinished(bool allSucceeded) {
  // finished() is called by the worker while its thread still runs, so the outcome is taken only
  // after the wait.
  worker_->wait();
  UpdateOutcome outcome = worker_->takeOutcome();
  document_.install(outcome);
  // Set after install(), so the dialog cannot close before the document has the lists, and before
  // the signal, so its receivers find running() false.
  installed_ = true;
  close_->setEnabled(true);
  close_->setFocus();
  emit updateFinished(allSucceeded);
}
