/*
 * Runs an audit scan on a worker thread behind a modal dialog and turns the worker's reports into
 * label texts and a bar position. The constructor wires worker, bridge and widgets together, the
 * first show starts the worker, and its reports arrive as queued signals on the window thread.
 * Three flags steer the handlers: started_ allows one start, stopping_ freezes the texts, and
 * ended_ opens the way to close. The worker must be waited for before ended_ is set and
 * QDialog::done() is called.
 */
#include "gui/audit/CSearchProgressDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/audit/ScanBridge.h"

namespace {

const char* const kStopping = "점검을 종료합니다...";

QLabel* pictureLabel(const char* resource, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(QPixmap(QString::fromLatin1(resource)));
  label->setFixedSize(32, 32);
  return label;
}

}  // namespace

CSearchProgressDialog::CSearchProgressDialog(IptFile& audit, const ChecklistFile& checklist,
                                             const FilterFile* filter, ScanSources sources, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("130"));
  setModal(true);
  setAccessibleName(QStringLiteral("점검"));
  // A thin border on a near-white ground.
  setStyleSheet(
      QStringLiteral("QDialog#130 { background: rgb(250,250,250); border: 1px solid #7a8599; }"
                     "QLabel { background: transparent; }"));

  // Counted before the sources are moved into the worker below; afterwards they no longer hold a
  // usable value.
  expected_ = expectedScanSteps(sources);
  bridge_ = new ScanBridge(this);
  worker_ = std::make_unique<CSearchThread>(audit, checklist, filter, std::move(sources));
  worker_->setProgress(bridge_);
  // Always queued: a report sent from acknowledge() on this thread must not
  // come back into it.
  connect(
      bridge_, &ScanBridge::progressed, this,
      [this](const QString& folder, const QString& file, int steps, int) {
        // The acknowledgement comes after the state is shown. Without it the bridge would keep its
        // report marked as under way and hold back all later steps until the scan's end.
        onProgress(folder, file, steps);
        bridge_->acknowledge();
      },
      Qt::QueuedConnection);
  connect(bridge_, &ScanBridge::scanFinished, this, &CSearchProgressDialog::onFinished, Qt::QueuedConnection);

  folderLabel_ = new QLabel(QStringLiteral("Directory"), this);
  folderLabel_->setObjectName(QStringLiteral("1001"));
  fileLabel_ = new QLabel(QStringLiteral("File"), this);
  fileLabel_->setObjectName(QStringLiteral("1002"));
  for (QLabel* label : {folderLabel_, fileLabel_}) {
    label->setMinimumWidth(230);
    // The Ignored policy keeps a label's text length out of the layout, so a long path cannot ask
    // for more width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setTextFormat(Qt::PlainText);
  }
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("1020"));
  bar_->setRange(0, expected_);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(14);
  bar_->setAccessibleName(QStringLiteral("진행"));
  stopButton_ = new QPushButton(QStringLiteral("중 지"), this);
  stopButton_->setObjectName(QStringLiteral("1000"));
  // Push buttons in a dialog are auto-default, so Enter would press this one and stop the scan.
  stopButton_->setAutoDefault(false);
  stopButton_->setDefault(false);
  connect(stopButton_, &QPushButton::clicked, this, &CSearchProgressDialog::stop);

  // The folder picture beside the folder line, the file picture beside the
  // file line, indented, as on the dialog's form.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(pictureLabel(":/pictures/search-folder.png", this), 0, 0, 1, 2);
  grid->addWidget(folderLabel_, 0, 2);
  grid->addWidget(pictureLabel(":/pictures/search-file.png", this), 1, 1);
  grid->addWidget(fileLabel_, 1, 2);
  grid->setColumnMinimumWidth(0, 18);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(stopButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addLayout(grid);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(320, 160)));
}

// Waiting here keeps the worker from reporting to a dead bridge: the bridge is a child object,
// deleted only after this body has run.
CSearchProgressDialog::~CSearchProgressDialog() {
  if (worker_) {
    worker_->stop();
    worker_->wait();
  }
}

// A dialog can get more than one show event, for example when hidden and shown again; started_
// keeps the worker from being started twice.
void CSearchProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  worker_->start();
}

// Only asks the worker to stop and returns at once; the dialog stays open until onFinished() gets
// the end report.
void CSearchProgressDialog::stop() {
  if (stopping_ || ended_) return;
  stopping_ = true;
  stopButton_->setEnabled(false);
  worker_->stop();
  folderLabel_->setText(QString::fromUtf8(kStopping));
  fileLabel_->setText(QString::fromUtf8(kStopping));
}

// Blocks the window thread until the worker is done. The bridge's signals are queued, so sending
// them does not need this thread. An end report still in the queue later finds ended_ set and does
// nothing.
void CSearchProgressDialog::stopAndWait() {
  if (ended_) return;
  stop();
  worker_->wait();
  ended_ = true;
  QDialog::done(QDialog::Rejected);
}

// QProgressBar ignores values above its maximum, hence the cap: with 100 steps expected, step 103
// sets 100. After a stop the bar still moves, but the labels keep the stopping text.
void CSearchProgressDialog::onProgress(const QString& folder, const QString& file, int steps) {
  // A full bar stays full when the scan makes more steps than counted.
  bar_->setValue(std::min(steps, bar_->maximum()));
  if (stopping_) return;
  showText(folderLabel_, folder);
  showText(fileLabel_, file);
}

void CSearchProgressDialog::showText(QLabel* label, const QString& text) {
  // A long path keeps its beginning and its end; the whole text stays
  // readable as the label's tooltip and accessible description.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
  label->setToolTip(text);
  label->setAccessibleDescription(text);
}

// The report is sent from the worker while it is still running, so the thread is waited for before
// the dialog may end.
void CSearchProgressDialog::onFinished(int result) {
  if (ended_) return;
  worker_->wait();
  ended_ = true;
  QDialog::done(result == static_cast<int>(ScanResult::Ok) ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog's accept() and reject() both end in done(), so this one check holds them back too.
void CSearchProgressDialog::done(int result) {
  if (!ended_) return;
  QDialog::done(result);
}

void CSearchProgressDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!ended_) {
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

// Closing the window neither ends the dialog nor stops the scan; the event is dropped until ended_
// is set.
void CSearchProgressDialog::closeEvent(QCloseEvent* event) {
  if (!ended_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
