/*
 * Lists files beside programs and runs three long jobs from them, each on a worker of its own:
 * collecting audit files, merging totals files and building a result. Each job takes the same
 * path: a slot checks its input, disables controls, sets busy_ and starts the worker, which at its
 * end queues a finish handler on the window's thread. That handler joins the worker first and only
 * then moves the output into the document. The output members newTotals_, newResult_ and
 * builtIndex_ belong to the worker from its start until that join. The atomics stopping_ and
 * workerDone_ are how the two threads signal each other when a job is cut short.
 */
#include "gui/collect/CJoinView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "appcore/CQuorvanta5Doc.h"
#include "collect/Collection.h"
#include "collect/ProgramList.h"
#include "collect/TlsFile.h"
#include "collect/TotalsMerge.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/IptFile.h"
#include "gui/app/ButtonKeys.h"
#include "gui/app/ColumnFit.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/app/RaisedFrame.h"
#include "gui/collect/ProgramListModel.h"
#include "platform/Path.h"
#include "result/ResultBuilder.h"
#include "result/RstFile.h"

namespace {

// The listing and onCollect both take the folder from here, so a name read from the list joins
// back to the file it came from.
std::string auditFolder() { return IptFile::folder(); }

// A report list as the view's two lists are: grid lines, whole rows, the
// selection always shown.
void setUpList(QTableView* list) {
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setWordWrap(false);
  list->setTextElideMode(Qt::ElideRight);
  list->verticalHeader()->setVisible(false);
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Row height follows the font: a font 15 pixels high gives rows of 21. The Fixed mode set before
  // it keeps rows from being dragged to another height.
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->horizontalHeader()->setHighlightSections(false);
  list->horizontalHeader()->setStretchLastSection(false);
}

}  // namespace

// The widgets and layouts have Qt parents and need no deleting. The file list is still empty when
// the constructor ends; the owner calls fillFileList for the first listing.
CJoinView::CJoinView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent)
    : QWidget(parent), context_(context), document_(document) {
  setObjectName(QStringLiteral("102"));
  setAccessibleName(QStringLiteral("취합"));

  files_ = new QGroupBox(QStringLiteral("IPT 파일목록"), this);
  QGroupBox* files = files_;
  files->setObjectName(QStringLiteral("1009"));
  writeResult_ = new QPushButton(QStringLiteral("결과작성"), files);
  writeResult_->setObjectName(QStringLiteral("1000"));
  // Stays off until enableResultButton is called or a collection or merge ends, since
  // setControlsEnabled(true) turns it on with the others.
  writeResult_->setEnabled(false);
  checkAll_ = new QCheckBox(files);
  checkAll_->setObjectName(QStringLiteral("1017"));
  checkAll_->setAccessibleName(QStringLiteral("IPT 파일 모두 선택"));
  collect_ = new QPushButton(QStringLiteral("취합하기"), files);
  collect_->setObjectName(QStringLiteral("1015"));
  fileKind_ = new QComboBox(files);
  fileKind_->setObjectName(QStringLiteral("fileKind"));
  fileKind_->setAccessibleName(QStringLiteral("취합할 파일 종류"));
  // The order is a contract: index 1 is tested as "totals files" in fillFileList and onCollect, so
  // a new kind has to be added after these two.
  fileKind_->addItems({QStringLiteral("IPT 파일"), QStringLiteral("TLS 파일")});
  fileList_ = new QTreeWidget(files);
  fileList_->setObjectName(QStringLiteral("1019"));
  fileList_->setAccessibleName(QStringLiteral("IPT 파일목록"));
  fileList_->setColumnCount(1);
  fileList_->setHeaderLabels({QStringLiteral("파일명")});
  fileList_->setColumnWidth(0, 110);
  // Long names widen the column and bring a scroll bar instead of ending in "...".
  fileList_->header()->setStretchLastSection(false);
  fileList_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  fileList_->header()->setMinimumSectionSize(110);
  fileList_->setRootIsDecorated(false);
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileList_->header()->setSectionsClickable(false);
  fileList_->setUniformRowHeights(true);
  for (QPushButton* b : {writeResult_, collect_}) b->setMinimumSize(87, 23);

  auto* fileGrid = new QGridLayout(files);
  fileGrid->setContentsMargins(10, 14, 10, 10);
  fileGrid->setHorizontalSpacing(6);
  fileGrid->addWidget(writeResult_, 0, 1, Qt::AlignRight);
  fileGrid->addWidget(checkAll_, 1, 0);
  fileGrid->addWidget(collect_, 1, 1, Qt::AlignRight);
  fileGrid->addWidget(fileKind_, 2, 0, 1, 2);
  fileGrid->addWidget(fileList_, 3, 0, 1, 2);
  fileGrid->setRowStretch(3, 1);
  // Only a starting width; fitFileList replaces it on the first listing or resize.
  files->setFixedWidth(140);

  auto* programs = new QGroupBox(QStringLiteral("프로그램 목록"), this);
  programs->setObjectName(QStringLiteral("1010"));
  progress_ = new QProgressBar(programs);
  progress_->setObjectName(QStringLiteral("1016"));
  progress_->setAccessibleName(QStringLiteral("진행"));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setFixedHeight(23);
  model_ = new ProgramListModel(this);
  programList_ = new QTableView(programs);
  programList_->setObjectName(QStringLiteral("1013"));
  programList_->setAccessibleName(QStringLiteral("프로그램 목록"));
  programList_->setModel(model_);
  setUpList(programList_);
  programList_->horizontalHeader()->setSectionsClickable(true);
  for (int c = 0; c < programlist::kColumns; ++c)
    programList_->setColumnWidth(c, ProgramListModel::columnWidth(c));
  auto* programBox = new QVBoxLayout(programs);
  programBox->setContentsMargins(10, 14, 10, 10);
  programBox->setSpacing(6);
  programBox->addWidget(progress_);
  programBox->addWidget(programList_, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(files);
  layout->addWidget(programs, 1);

  // The state change, not the click: the keyboard and assistive technology
  // (whose Toggle action emits no click) change it too.
  connect(checkAll_, &QCheckBox::toggled, this, &CJoinView::onCheckAll);
  connect(collect_, &QPushButton::clicked, this, &CJoinView::onCollect);
  // Connected after the items were added, because adding the first one changes the current index
  // and would otherwise list the folder during construction.
  connect(fileKind_, &QComboBox::currentIndexChanged, this, [this] { fillFileList(); });
  connect(writeResult_, &QPushButton::clicked, this, &CJoinView::onWriteResult);
  connect(programList_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { model_->sortByHeaderClick(column); });
  ui::addButtonKey(writeResult_, QKeySequence(Qt::ALT | Qt::Key_R));
  ui::addButtonKey(collect_, QKeySequence(Qt::ALT | Qt::Key_C));
  // Tab leaves a list for the next control (Space ticks, the arrows move).
  fileList_->setTabKeyNavigation(false);
  programList_->setTabKeyNavigation(false);
  // Each call places its second widget right after its first, so the calls have to follow the
  // chain from start to end.
  setTabOrder(writeResult_, checkAll_);
  setTabOrder(checkAll_, collect_);
  setTabOrder(collect_, fileKind_);
  setTabOrder(fileKind_, fileList_);
  setTabOrder(fileList_, programList_);
}

// The worker writes into members and posts calls to this object, so it has to be ended before the
// members go. A std::thread destroyed while still joinable would also terminate the program.
CJoinView::~CJoinView() { stopWork(); }

void CJoinView::paintEvent(QPaintEvent*) {
  // The raised frame around the view's client area.
  ui::paintRaisedFrame(this);
}

void CJoinView::fillFileList() {
  // Unticking runs onCheckAll over the old rows, which the next step removes. The new rows are
  // made unticked, so box and rows agree again.
  checkAll_->setChecked(false);
  fileList_->clear();
  const bool totals = fileKind_->currentIndex() == 1;
  files_->setTitle(totals ? QStringLiteral("TLS 파일목록") : QStringLiteral("IPT 파일목록"));
  fileList_->setAccessibleName(files_->title());
  QDir folder(ui::pathToQ(totals ? TlsFile::folder() : auditFolder()));
  // Each entry is tested against the patterns together, so a name that fits both is listed once. A
  // folder that does not exist gives an empty list.
  const QStringList names =
      totals ? folder.entryList({QStringLiteral("*.tls"), QStringLiteral("*.TLS")}, QDir::Files, QDir::Name)
             : folder.entryList({QStringLiteral("*.ipt"), QStringLiteral("*.IPT")}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    auto* item = new QTreeWidgetItem(fileList_, {name});
    item->setToolTip(0, name);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  fitFileList();
}

void CJoinView::fitFileList() {
  // The box is as wide as the longest name needs (the check box, the
  // list's frame and scroll bar besides), at least 140 pixels and at most a
  // third of the view; longer names scroll, and the tool tip holds them.
  int longest = 0;
  for (int i = 0; i < fileList_->topLevelItemCount(); ++i)
    longest =
        std::max(longest, fileList_->fontMetrics().horizontalAdvance(fileList_->topLevelItem(i)->text(0)));
  // The indicator, frame and scroll bar sizes come from the current style, so the width stays
  // right under another theme or scaling.
  const int indicator = fileList_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, fileList_);
  const int chrome = indicator + 12 + 2 * fileList_->frameWidth() +
                     fileList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fileList_) + 20 +
                     16;
  const int wanted = longest + chrome;
  // The upper limit is kept at 140 or more because std::clamp needs its low bound not to exceed
  // its high one. A view 300 wide gives 100, raised to 140; one 900 wide gives 300, so a wanted
  // width of 280 is kept and one of 480 is cut to 300.
  const int widest = std::max(140, width() / 3);
  files_->setFixedWidth(std::clamp(wanted, 140, widest));
}

// The upper limit of the file box depends on the view's width, so the box is fitted again at every
// resize.
void CJoinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitFileList();
}

// The document must hold totals when this is called, as the pointer is dereferenced. The columns
// are fitted after the fill, when the new rows are in the model.
void CJoinView::fillProgramList() {
  model_->fill(*document_.tls());
  ui::fitColumnsToText(
      *programList_,
      {{programlist::kCompany, 140}, {programlist::kProduct, 240}, {programlist::kOriginalFile, 130}},
      &ProgramListModel::columnWidth);
}

void CJoinView::enableResultButton() { writeResult_->setEnabled(true); }

// Works in one direction only: ticking or unticking a single file leaves this box as it is.
// onCollect reads the rows, so they decide what is collected, not the box.
void CJoinView::onCheckAll() {
  const Qt::CheckState state = checkAll_->isChecked() ? Qt::Checked : Qt::Unchecked;
  for (int i = 0; i < fileList_->topLevelItemCount(); ++i)
    fileList_->topLevelItem(i)->setCheckState(0, state);
}

// Used around collecting and merging. The program list is not among the widgets, and enabling
// turns writeResult_ on even if it was off before the job.
void CJoinView::setControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{writeResult_, collect_, checkAll_, fileKind_, fileList_})
    w->setEnabled(enabled);
}

// The flag changes before the signal goes out, so a slot that asks busy() gets the new value.
void CJoinView::setBusy(bool busy) {
  busy_ = busy;
  emit busyChanged(busy);
}

// Everything that can end the attempt (no package, nothing ticked, the file dialog cancelled)
// comes before the first change to the bar, the model or the controls, so an early return leaves
// the view as it was.
void CJoinView::onCollect() {
  if (busy_) return;
  // Totals files are merged: no package list is needed.
  PackageFile* package = fileKind_->currentIndex() == 1 ? nullptr : document_.package();
  if (package == nullptr && fileKind_->currentIndex() != 1) {
    context_.prompter->inform(this, ui::u8(msg::kNoPackage));
    return;
  }
  std::vector<std::string> names;
  for (int i = 0; i < fileList_->topLevelItemCount(); ++i)
    if (fileList_->topLevelItem(i)->checkState(0) == Qt::Checked)
      names.push_back(ui::pathFromQ(fileList_->topLevelItem(i)->text(0)));
  if (names.empty()) {
    context_.prompter->inform(this, ui::u8(msg::kNothingToCollect));
    return;
  }
  if (fileKind_->currentIndex() == 1) {
    mergeTotalsFiles(names);
    return;
  }
  // The save dialog opens in the totals folder if that exists or can be made, otherwise in the
  // program's own folder.
  const std::string totalsFolder = TlsFile::folder();
  const std::string start =
      AppUtil::createFolder(totalsFolder) ? totalsFolder : AppUtil::instance().appFolder();
  const QString chosen =
      context_.files->saveFile(this, QString(), ui::pathToQ(start), ui::toQ(AppUtil::dateStamp(true)),
                               QStringLiteral("TLS 문서 (*.tls)"), QStringLiteral("tls"));
  if (chosen.isEmpty()) return;
  // Kept as members because the saving and the closing message happen later, in
  // onCollectionFinished.
  totalsPath_ = ui::pathFromQ(chosen);
  totalsName_ = QFileInfo(chosen).fileName();

  // One step more than there are files, for the saving at the end. With three files the range is 0
  // to 4: the worker brings the bar to 3 and onCollectionFinished adds the last step.
  progress_->setRange(0, static_cast<int>(names.size()) + 1);
  progress_->setValue(0);
  handled_ = progressBase_ = 0;
  model_->clear();
  setControlsEnabled(false);
  setBusy(true);

  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(platform::path::join(auditFolder(), name));
  newTotals_ = std::make_unique<TlsFile>();
  CollectionThread::Callbacks callbacks;
  // Runs on the worker. The lambda may write to the local `stop` through a reference because the
  // blocking call keeps this stack frame alive until the answer is in. With stopping_ set it
  // answers at once, so that no question opens while the view shuts down.
  callbacks.stopAfterFailure = [this](const std::string& path) {
    if (stopping_) return true;
    bool stop = true;
    // The worker waits here until the question is answered on the window's
    // thread.
    QMetaObject::invokeMethod(
        this, [this, &stop, path] { stop = askStop(ui::pathToQ(path)); }, Qt::BlockingQueuedConnection);
    return stop;
  };
  // Queued, so the worker does not wait for the bar to repaint. handled_ and progressBase_ are
  // touched on the window's thread only and therefore need no lock.
  callbacks.advance = [this](size_t handled) {
    QMetaObject::invokeMethod(
        this,
        [this, handled] {
          handled_ = static_cast<int>(handled);
          progress_->setValue(handled_ - progressBase_);
        },
        Qt::QueuedConnection);
  };
  // Runs on the worker. The two values are copied out of the outcome first, because the queued
  // call runs after this callback has returned and could not rely on the reference.
  callbacks.finished = [this](const CollectOutcome& outcome) {
    const int failed = outcome.failed;
    const bool stopped = outcome.stopped;
    workerDone_ = true;
    QMetaObject::invokeMethod(
        this, [this, failed, stopped] { onCollectionFinished(failed, stopped); }, Qt::QueuedConnection);
  };
  // Has to be false before start(): a worker that finished at once would otherwise have its true
  // overwritten, and stopWork would wait for it without end.
  workerDone_ = false;
  collection_ = std::make_unique<CollectionThread>(*newTotals_, *package, std::move(paths), callbacks);
  // Without a worker no finished callback comes, so the flag is set here and the handler called
  // directly. Passing stopped as true takes the branch that saves nothing.
  if (!collection_->start()) {
    workerDone_ = true;
    onCollectionFinished(0, true);
  }
}

// Called from onCollect with at least one name. The worker writes the merged file itself and then
// loads it into newTotals_, so unlike a collection there is no save step in the finish handler.
void CJoinView::mergeTotalsFiles(const std::vector<std::string>& names) {
  const std::string folder = TlsFile::folder();
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(platform::path::join(folder, name));
  const QString chosen =
      context_.files->saveFile(this, QString(), ui::pathToQ(folder), ui::toQ(AppUtil::dateStamp(true)),
                               QStringLiteral("TLS 문서 (*.tls)"), QStringLiteral("tls"));
  if (chosen.isEmpty()) return;
  totalsPath_ = ui::pathFromQ(chosen);
  totalsName_ = QFileInfo(chosen).fileName();
  // The parts are still being read while the merge works, so the target may not be one of them.
  // The test comes before the controls are disabled, so returning here leaves nothing to undo.
  if (datainput::replacesInput(totalsPath_, paths)) {
    QString text = ui::u8(msg::kOutputIsInput);
    text.replace(QStringLiteral("%s"), QDir::toNativeSeparators(chosen));
    context_.prompter->inform(this, text);
    return;
  }
  progress_->setRange(0, 0);  // busy: the parts are read twice, then loaded
  model_->clear();
  setControlsEnabled(false);
  setBusy(true);
  newTotals_ = std::make_unique<TlsFile>();
  workerDone_ = false;
  // Paths and target are captured by copy, since this function returns while the thread runs. The
  // totals go in as a bare pointer: newTotals_ stays the owner and must not be reset before the
  // join. Assigning to merger_ requires that it is not joinable, which the busy_ guard and
  // joinWorker ensure.
  merger_ = std::thread([this, paths, target = totalsPath_, totals = newTotals_.get()] {
    const MergeOutcome outcome = mergeTotals(paths, target);
    bool merged = outcome.ok && totals->load(target);
    QString error;
    // The message names the part that failed or, when failedPath is empty, the target file. A
    // detail from the merge, if there is one, goes on a second line.
    if (!outcome.ok) {
      error = ui::u8(msg::kCannotCollect);
      error.replace(
          QStringLiteral("%s"),
          QDir::toNativeSeparators(ui::pathToQ(outcome.failedPath.empty() ? target : outcome.failedPath)));
      if (!outcome.error.empty()) error += QStringLiteral("\n") + ui::toQ(outcome.error);
    }
    // Rows count from 0 and are logged from 1, so row 0 appears as "PC 1". The repeats are logged
    // whether or not the merge succeeded.
    for (const RepeatedPc& r : outcome.repeated)
      Logger::instance().write("MERGE : " + codepage::nativeToCp949(r.path) + " PC " +
                               std::to_string(r.row + 1) + " (" + r.pcName + ") = PC " +
                               std::to_string(r.earlierRow + 1) + " " +
                               codepage::nativeToCp949(r.earlierPath));
    workerDone_ = true;
    QMetaObject::invokeMethod(
        this, [this, merged, error] { onMergeFinished(merged, error); }, Qt::QueuedConnection);
  });
}

// While stopWork runs, it does the joining and cleaning up itself, so this handler has to leave
// everything alone.
void CJoinView::onMergeFinished(bool merged, const QString& error) {
  if (stopping_) return;
  joinWorker();
  // Ends the moving "busy" display of the range 0 to 0; the bar then stands full after a merge and
  // empty after a failure.
  progress_->setRange(0, 1);
  progress_->setValue(merged ? 1 : 0);
  // The controls are usable again while busy_ is still true, so a click that arrives before
  // setBusy(false) is turned away by the guards in onCollect and onWriteResult.
  setControlsEnabled(true);
  if (merged) {
    // Installed before fillProgramList, which reads the document's totals and not newTotals_.
    document_.installTls(std::move(newTotals_));
    QString text = ui::u8(msg::kCreated);
    text.replace(QStringLiteral("%s"), totalsName_);
    context_.prompter->inform(this, text);
    emit titleRequested(totalsName_);
    fillProgramList();
  } else {
    newTotals_.reset();
    if (!error.isEmpty()) context_.prompter->inform(this, error);
    fillProgramList();  // the totals held before
  }
  setBusy(false);
  emit workFinished();
}

// Runs on the window's thread while the worker is blocked in stopAfterFailure. True means stop.
bool CJoinView::askStop(const QString& path) {
  if (stopping_) return true;
  // The bar starts again from the failed file: after "No" it counts the
  // files from that one on.
  progress_->setValue(0);
  // Advances queued before the question have already been delivered, so handled_ is current. If it
  // is 5 here, the next advance to 6 shows 1 on the bar.
  progressBase_ = handled_;
  QString text = ui::u8(msg::kStopCollecting);
  text.replace(QStringLiteral("%s"), QDir::toNativeSeparators(path));
  return context_.prompter->ask(this, text);
}

// Waits for whichever workers exist and skips the others, so a second call does nothing. It must
// run on the window's thread: a worker calling it would wait for itself, which is why the finish
// handlers are queued and not called from the callbacks.
void CJoinView::joinWorker() {
  if (collection_) {
    collection_->wait();
    collection_.reset();
  }
  if (builder_) {
    builder_->wait();
    builder_.reset();
  }
  if (merger_.joinable()) merger_.join();
}

// The join comes before the move, so the worker has written its last row before the document gets
// the totals. They are installed on both paths, stopped or not.
void CJoinView::onCollectionFinished(int, bool stopped) {
  if (stopping_) return;
  joinWorker();
  document_.installTls(std::move(newTotals_));
  setControlsEnabled(true);
  if (stopped) {
    // Answered "stop": the totals of the files added so far stay in the
    // document, nothing is saved.
    progress_->setValue(0);
    setBusy(false);
    emit workFinished();
    return;
  }
  // Saved through the document, because newTotals_ was moved from above and is now null.
  const bool saved = document_.tls()->save(totalsPath_);
  progress_->setValue(progress_->value() + 1);
  if (saved) {
    QString text = ui::u8(msg::kCreated);
    text.replace(QStringLiteral("%s"), totalsName_);
    context_.prompter->inform(this, text);
    emit titleRequested(totalsName_);
  }
  fillProgramList();
  setBusy(false);
  emit workFinished();
}

// Only the two buttons are turned off. The program list stays usable during the build, since
// items() hands over a copy of the rows and marks and later ticks do not reach the worker.
void CJoinView::onWriteResult() {
  if (busy_) return;
  if (model_->checkedCount() == 0) {
    context_.prompter->inform(this, ui::u8(msg::kNothingSelected));
    return;
  }
  writeResult_->setEnabled(false);
  collect_->setEnabled(false);
  setBusy(true);
  progress_->setRange(0, model_->checkedCount());
  progress_->setValue(0);
  newResult_ = std::make_unique<RstFile>();
  // The index of the previous result goes now; it stays empty if the build fails or is stopped.
  builtIndex_.clear();
  TlsFile* tls = document_.tls();
  RstFile* rst = newResult_.get();
  workerDone_ = false;
  ResultBuildThread::Callbacks callbacks;
  // Runs on the worker; once stopping_ is set no more updates are queued.
  callbacks.progress = [this](int position, int) {
    if (stopping_) return;
    QMetaObject::invokeMethod(
        this, [this, position] { progress_->setValue(position); }, Qt::QueuedConnection);
  };
  callbacks.finished = [this, rst](bool built, const std::string&) {
    // The result view's index of the new history, made here on the worker
    // so that showing the result does not make it on the window's thread.
    if (built && !stopping_) builtIndex_.build(*rst);
    // Set after the index is built, because stopWork stops waiting for events as soon as it sees
    // this flag.
    workerDone_ = true;
    QMetaObject::invokeMethod(
        this, [this, built] { onResultFinished(built); }, Qt::QueuedConnection);
  };
  builder_ = std::make_unique<ResultBuildThread>(*tls, model_->items(), *rst, std::move(callbacks));
  // As in onCollect, a worker that does not start sends no callback, so the handler is called here
  // with a failed build.
  if (!builder_->start()) {
    workerDone_ = true;
    onResultFinished(false);
  }
}

void CJoinView::onResultFinished(bool built) {
  if (stopping_) return;
  joinWorker();
  writeResult_->setEnabled(true);
  collect_->setEnabled(true);
  // Moving hands on the pointer, so the object that builtIndex_ was made from stays at its
  // address. The reset below then drops a failed result and does nothing after a successful one.
  if (built) document_.installRst(std::move(newResult_));
  newResult_.reset();
  // The order counts for the listeners: at resultBuilt the document already has the new result and
  // busy() is false; workFinished follows on both outcomes.
  setBusy(false);
  if (built) emit resultBuilt();
  emit workFinished();
}

// Returns at once when nothing runs. A worker that is done but not yet joined still goes through
// the full path, as its finish handler may be waiting in the queue.
void CJoinView::stopWork() {
  if (workerDone_ && !collection_ && !builder_ && !merger_.joinable()) return;
  stopping_ = true;
  // Only the collection is told to cancel here; a merge or a result build is waited for until its
  // callback or thread body is through.
  if (collection_) collection_->cancel();
  // A question the worker waits for is answered from this loop ("stop").
  while (!workerDone_) {
    // Events have to keep flowing: a worker blocked on askStop and a window's thread blocked in a
    // join would wait for each other for good. The short sleep keeps the loop from using a whole
    // processor.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joined before the outputs are released, since the worker holds pointers or references to them.
  joinWorker();
  newTotals_.reset();
  newResult_.reset();
  stopping_ = false;
  // The finish handlers return early while stopping_ is set, so the controls and the busy state
  // are put back here. workFinished is not emitted on this path.
  if (busy_) {
    setControlsEnabled(true);
    setBusy(false);
  }
}
