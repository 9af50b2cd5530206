/*
 * Builds the result screen and keeps its parts in step: a ResultGrid, its table model, the chart
 * and the installation list all draw on the result the document holds. fillProgramList is the
 * centre: it refills the model, refits the name columns, places the chart and reapplies the group
 * filter; a delete and a completed save both call it. What is derived from a result is tied to the
 * document's result generation, noted in indexedGeneration_ and installGeneration_, so that it is
 * not taken for another result's. A save runs on a worker while edits are held, then the written
 * file is read back to take the old result's place.
 */
#include "gui/result/CResultView.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "appcore/CQuorvanta5Doc.h"
#include "core/AppUtil.h"
#include "core/Messages.h"
#include "gui/app/BackgroundLoad.h"
#include "gui/app/ButtonKeys.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/app/RaisedFrame.h"
#include "gui/result/CCompanyInfoDlg.h"
#include "gui/result/CEditListCtrl.h"
#include "gui/result/IllegalCopyChart.h"
#include "gui/result/InstallListModel.h"
#include "gui/result/ResultGridModel.h"
#include "result/CompanyInfo.h"
#include "result/ResultIndex.h"
#include "result/RstFile.h"

// grid_ is given a function instead of a pointer, so that it finds the present result after
// saveResult has swapped the object. The context and the document are kept by reference and must
// outlive the view.
CResultView::CResultView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent)
    : QWidget(parent), context_(context), document_(document), grid_([this] { return currentResult(); }) {
  setObjectName(QStringLiteral("103"));
  setAccessibleName(QStringLiteral("결과작성"));
  grid_.setOwner(this);
  grid_.setEditableColumn(ResultGrid::kInstall, true);
  grid_.setEditableColumn(ResultGrid::kLicensed, true);

  companyPanel_ = new CCompanyInfoDlg(this);
  programBox_ = new QGroupBox(QStringLiteral("프로그램 정보"), this);
  programBox_->setObjectName(QStringLiteral("1026"));
  model_ = new ResultGridModel(grid_, this);
  programList_ = new CEditListCtrl(context_, *model_, programBox_);
  programList_->setObjectName(QStringLiteral("1009"));
  programList_->setAccessibleName(QStringLiteral("프로그램 정보"));
  chart_ = new IllegalCopyChart(programBox_);
  // The predicate tells the model whether its rows still belong to the document's result: it is
  // false once the result is released or its generation differs from the one showInstallations
  // noted.
  installModel_ = new InstallListModel(
      this, [this] { return document_.holdsRst() && document_.rstGeneration() == installGeneration_; });
  installList_ = new QTableView(programBox_);
  installList_->setObjectName(QStringLiteral("1001"));
  installList_->setAccessibleName(QStringLiteral("설치정보"));
  installList_->setModel(installModel_);
  installList_->setShowGrid(true);
  installList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  installList_->setSelectionMode(QAbstractItemView::SingleSelection);
  installList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  installList_->setWordWrap(false);
  installList_->verticalHeader()->setVisible(false);
  installList_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  installList_->verticalHeader()->setDefaultSectionSize(installList_->fontMetrics().height() + 6);
  installList_->horizontalHeader()->setHighlightSections(false);
  installList_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  installList_->horizontalHeader()->setStretchLastSection(true);  // the folder gets the rest
  for (int c = 0; c < InstallListModel::kColumns; ++c)
    installList_->setColumnWidth(c, InstallListModel::columnWidth(c));
  installList_->hide();

  // The grid filtered by department: the programs installed on a group's PCs.
  groupFilter_ = new QComboBox(programBox_);
  groupFilter_->setObjectName(QStringLiteral("groupFilter"));
  groupFilter_->setAccessibleName(QStringLiteral("부서(그룹)"));
  groupFilter_->setMinimumWidth(160);
  // Index 0 means no filter and carries no data; the groups added by fillGroupFilter start at
  // index 1 and carry their name as data, which applyGroupFilter reads.
  groupFilter_->addItem(QStringLiteral("전체"));
  auto* groupLabel = new QLabel(QStringLiteral("부서(그룹) :"), programBox_);
  groupLabel->setBuddy(groupFilter_);
  auto* filterRow = new QHBoxLayout;
  filterRow->setSpacing(6);
  filterRow->addWidget(groupLabel);
  filterRow->addWidget(groupFilter_);
  filterRow->addStretch(1);

  // A plain QBoxLayout, because placeChart turns its direction while the view runs.
  upper_ = new QBoxLayout(QBoxLayout::LeftToRight);
  upper_->setSpacing(8);
  upper_->addWidget(programList_, 1);
  upper_->addWidget(chart_);
  auto* inner = new QVBoxLayout(programBox_);
  inner->setContentsMargins(10, 14, 10, 10);
  inner->setSpacing(5);
  inner->addLayout(filterRow);
  // The shares of 3 and 2 count while the installation list is shown; hidden, it takes no room and
  // the grid and chart get the whole height.
  inner->addLayout(upper_, 3);
  inner->addWidget(installList_, 2);

  deleteButton_ = new QPushButton(QStringLiteral("목록삭제"), this);
  deleteButton_->setObjectName(QStringLiteral("4"));
  saveButton_ = new QPushButton(QStringLiteral("저장"), this);
  saveButton_->setObjectName(QStringLiteral("1023"));
  expandButton_ = new QPushButton(QStringLiteral("확장(▲)"), this);
  expandButton_->setObjectName(QStringLiteral("1002"));
  installInfoButton_ = new QPushButton(QStringLiteral("설치정보 보이기"), this);
  installInfoButton_->setObjectName(QStringLiteral("1011"));
  for (QPushButton* b : {deleteButton_, saveButton_, expandButton_}) b->setFixedSize(80, 23);
  installInfoButton_->setFixedSize(110, 23);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  for (QPushButton* b : {deleteButton_, saveButton_, expandButton_, installInfoButton_})
    buttons->addWidget(b);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 11, 10, 10);
  layout->setSpacing(8);
  layout->addWidget(companyPanel_);
  layout->addWidget(programBox_, 1);
  layout->addLayout(buttons);

  ui::addButtonKey(deleteButton_, QKeySequence(Qt::ALT | Qt::Key_D));
  ui::addButtonKey(saveButton_, QKeySequence(Qt::ALT | Qt::Key_S));
  ui::addButtonKey(expandButton_, QKeySequence(Qt::ALT | Qt::Key_E));
  ui::addButtonKey(installInfoButton_, QKeySequence(Qt::ALT | Qt::Key_I));
  // Ctrl+S saves the result, as in other programs, while this view is
  // shown; a count being typed is stored first, as Enter stores it.
  auto* save = new QShortcut(QKeySequence::Save, this);
  save->setContext(Qt::WindowShortcut);
  connect(save, &QShortcut::activated, this, [this] {
    // The shortcut reaches the whole window, hence the test that this view is the one shown. A
    // running save has the button disabled, so Ctrl+S cannot start a second one over it.
    if (!isVisible() || !saveButton_->isEnabled()) return;
    // A refused count ends the save here, with the editor still open on it.
    if (programList_->editing() && !programList_->commitEdit()) return;
    onSave();
  });
  // Tab leaves the lists for the next control; in the editor it moves
  // between the counts.
  programList_->setTabKeyNavigation(false);
  installList_->setTabKeyNavigation(false);
  connect(saveButton_, &QPushButton::clicked, this, &CResultView::onSave);
  connect(deleteButton_, &QPushButton::clicked, this, &CResultView::onDelete);
  connect(expandButton_, &QPushButton::clicked, this, &CResultView::onExpand);
  connect(installInfoButton_, &QPushButton::clicked, this, &CResultView::onInstallInfo);
  connect(programList_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { model_->sortByHeaderClick(column); });
  connect(programList_, &CEditListCtrl::countsChanged, this, &CResultView::updateChart);
  connect(groupFilter_, &QComboBox::currentIndexChanged, this, [this] { applyGroupFilter(); });
  // Sorting moves the rows: the filter follows them.
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { applyGroupFilter(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyGroupFilter(); });
  updateChart();
}

// Rebuilds the choices for the current result and keeps the chosen group if it is still there,
// else falls back to index 0.
void CResultView::fillGroupFilter() {
  const QString chosen = groupFilter_->currentIndex() > 0 ? groupFilter_->currentText() : QString();
  // Clearing and refilling change the current index several times; unblocked, each change would
  // run applyGroupFilter on a half-filled list. The caller therefore has to apply the filter
  // itself, as fillProgramList does at its end.
  QSignalBlocker block(groupFilter_);
  groupFilter_->clear();
  groupFilter_->addItem(QStringLiteral("전체"));
  if (currentResult() != nullptr)
    for (const std::string& g : grid_.groups()) groupFilter_->addItem(ui::toQ(g), ui::toQ(g));
  const int again = chosen.isEmpty() ? 0 : groupFilter_->findText(chosen);
  groupFilter_->setCurrentIndex(again > 0 ? again : 0);
}

// Hides rows in the view alone: the model and grid_ keep their rows, so row r means the same in
// all three. With no group chosen the loop still runs, to show again what an earlier group hid.
void CResultView::applyGroupFilter() {
  RstFile* rst = currentResult();
  const bool all = groupFilter_->currentIndex() <= 0 || rst == nullptr;
  std::vector<char> shown;
  if (!all) shown = grid_.programsOfGroup(ui::fromQ(groupFilter_->currentData().toString()));
  for (int r = 0; r < model_->rowCount(); ++r) {
    // The number column counts programs from 1 and stays with its program when rows are sorted,
    // while `shown` is indexed from 0: a row numbered 3 looks at shown[2]. A number outside the
    // vector hides the row.
    const long long program = AppUtil::toInt(grid_.text(r, ResultGrid::kNumber)) - 1;
    const bool hide = !all && (program < 0 || static_cast<size_t>(program) >= shown.size() ||
                               !shown[static_cast<size_t>(program)]);
    programList_->setRowHidden(r, hide);
  }
}

// The widgets and models are children, deleted by the QWidget base after grid_ is gone, so their
// destructors must not reach for the grid.
CResultView::~CResultView() = default;

RstFile* CResultView::currentResult() { return document_.holdsRst() ? document_.rst() : nullptr; }

void CResultView::paintEvent(QPaintEvent*) {
  // The raised frame around the view's client area.
  ui::paintRaisedFrame(this);
}

// Reads the grid, not the table view, so rows hidden by the group filter still count in the chart.
void CResultView::updateChart() { chart_->showCounts(grid_); }

void CResultView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChart();
}

void CResultView::placeChart() {
  // The grid's columns up to the rate, its frame and its scroll bar (as
  // laid out, once it is).
  const int laidOut = programList_->width() - programList_->viewport()->width();
  const int frame =
      programList_->isVisible() && laidOut > 0
          ? laidOut
          : 2 * programList_->frameWidth() + programList_->verticalScrollBar()->sizeHint().width();
  constexpr int kText[] = {ResultGrid::kCompany, ResultGrid::kProduct, ResultGrid::kOriginalFile};
  // Summed from the model's usual widths, not from the widths the header has at the moment.
  int fixed = 0;  // the columns up to the rate but the names
  for (int c = 0; c <= ResultGrid::kRate; ++c)
    if (std::find(std::begin(kText), std::end(kText), c) == std::end(kText))
      fixed += ResultGridModel::columnWidth(c);
  int names = 0;
  for (int i = 0; i < 3; ++i) names += fittedWidths_[i];
  // The room inside the box, from the view's own width (the box may not
  // have its new size yet).
  const QMargins outer = layout()->contentsMargins(), inner = programBox_->layout()->contentsMargins();
  const int boxFrame = programBox_->width() - programBox_->contentsRect().width();
  const int room = width() - outer.left() - outer.right() - boxFrame - inner.left() - inner.right();
  // What is left for the chart once the grid shows its columns up to the rate with the names as
  // fitted. With room 900, frame 20, fixed 400, names 300 and spacing 8 it is 172.
  const int beside = room - frame - fixed - names - upper_->spacing();
  int grid = room;
  if (beside >= chart_->minimumSizeHint().width()) {
    upper_->setDirection(QBoxLayout::LeftToRight);
    // The chart gets no more than its size hint and the grid keeps the rest. Since `chart` never
    // exceeds `beside`, `over` below is zero or less in this case and the names stay as fitted:
    // 900 - 172 - 8 leaves the 720 they need.
    const int chart = std::min(beside, chart_->sizeHint().width());
    chart_->setMaximumSize(chart, QWIDGETSIZE_MAX);
    grid = room - chart - upper_->spacing();
    chartBelow_ = false;
  } else {
    // Below the grid, a fifth of the view high (a few bars), so that the
    // grid keeps most of the room.
    upper_->setDirection(QBoxLayout::TopToBottom);
    const int least = chart_->minimumSizeHint().height();
    // The unlimited width undoes the cap of the other direction. With a least height of 90, a view
    // 600 high gives 120, one 300 high gives 90 and one 1200 high stops at 180.
    chart_->setMaximumSize(QWIDGETSIZE_MAX, std::clamp(height() / 5, least, 2 * least));
    chartBelow_ = true;
  }
  // The names as wide as they were fitted where the counts still fit, else
  // narrower, the widest first: down to their usual widths, and only where
  // that is not enough (a style's wider scroll bar) down to kNarrowestName.
  constexpr int kNarrowestName = 48;
  int over = fixed + names + frame - grid;
  int widths[3] = {fittedWidths_[0], fittedWidths_[1], fittedWidths_[2]};
  // Two passes over the same loop: the first stops at the usual widths, the second goes on down to
  // kNarrowestName if pixels are still missing. When the second finds nothing left to cut, the
  // grid has to scroll.
  for (bool usual : {true, false}) {
    auto floor = [&](int i) { return usual ? ResultGridModel::columnWidth(kText[i]) : kNarrowestName; };
    while (over > 0) {
      int widest = -1;
      for (int i = 0; i < 3; ++i)
        if (widths[i] > floor(i) && (widest < 0 || widths[i] > widths[widest])) widest = i;
      if (widest < 0) break;
      // Taking a third of the excess at a time spreads the loss over the names. Widths 120, 100,
      // 100 with 30 too many and floors well below lose 10, 6 and 4 from the first, and the next
      // cuts move on among the three. The cut is at least 1, so the loop ends.
      const int cut = std::min({over, widths[widest] - floor(widest), std::max(1, over / 3)});
      widths[widest] -= cut;
      over -= cut;
    }
  }
  // fittedWidths_ is left untouched, so the next resize starts from the full widths and the names
  // grow back when there is room.
  for (int i = 0; i < 3; ++i)
    if (programList_->columnWidth(kText[i]) != widths[i]) programList_->setColumnWidth(kText[i], widths[i]);
}

// The order matters: the columns are fitted before their widths are noted, and noted before
// placeChart narrows them; the filter comes last, over the new rows and the new list of groups.
void CResultView::fillProgramList() {
  // The history's index stays while the result is the same object (a
  // delete, a refill), else it is made again.
  const uint64_t generation = document_.rstGeneration();
  model_->fill(generation == indexedGeneration_);
  indexedGeneration_ = generation;
  grid_.indexInstallations();
  fillGroupFilter();
  programList_->fitTextColumns();
  fittedWidths_[0] = programList_->columnWidth(ResultGrid::kCompany);
  fittedWidths_[1] = programList_->columnWidth(ResultGrid::kProduct);
  fittedWidths_[2] = programList_->columnWidth(ResultGrid::kOriginalFile);
  placeChart();
  installModel_->clear();
  // Forgotten along with the rows, so that selecting the same program again fills the list instead
  // of being skipped as already shown.
  shownProgram_ = -1;
  updateChart();
  applyGroupFilter();
}

// Call it after the result is installed in the document and before fillProgramList, which then
// finds the generations equal and keeps this index. A refused index leaves indexedGeneration_
// alone, so the fill makes its own.
bool CResultView::adoptIndex(ResultIndex&& index) {
  if (!grid_.adoptIndex(std::move(index))) return false;
  indexedGeneration_ = document_.rstGeneration();
  return true;
}

void CResultView::fillBaseInfo() { companyPanel_->fillFrom(*document_.rst()); }

// Called back by grid_ as its owner; -1 means no program and empties the list. Any other index
// needs a result in the document.
void CResultView::showInstallations(int programIndex) {
  if (programIndex == -1) {
    if (shownProgram_ != -1) {
      installModel_->clear();
      shownProgram_ = -1;
    }
    return;
  }
  // A hidden list is not filled, and shownProgram_ keeps its value, so the program still counts as
  // not shown when the list is opened.
  if (!installList_->isVisible() || programIndex == shownProgram_) return;
  RstFile* rst = document_.rst();
  // Noted along with the fill, because the model's predicate compares this generation with the
  // document's.
  installGeneration_ = document_.rstGeneration();
  installModel_->fill(*rst, grid_.installationRows(programIndex));
  shownProgram_ = programIndex;
}

bool CResultView::checkRequired() {
  std::string message;
  if (companyPanel_->checkRequired(message)) return true;
  context_.prompter->inform(this, ui::toQ(message));
  return false;
}

bool CResultView::saveResult() {
  const std::string folder = RstFile::folder();
  // The dialog starts in the results' folder, or in the program's own when that folder cannot be
  // made.
  const std::string start = AppUtil::createFolder(folder) ? folder : AppUtil::instance().appFolder();
  const QString chosen =
      context_.files->saveFile(this, QString(), ui::pathToQ(start), ui::toQ(AppUtil::dateStamp(true)),
                               QStringLiteral("RST 문서 (*.rst)"), QStringLiteral("rst"));
  // Cancelled: nothing has been held or changed yet.
  if (chosen.isEmpty()) return false;
  // The grid writes its edits (counts, 목록삭제) into the result the worker
  // writes out: they wait too, from the first moment on (the dialog blocks
  // the window only once it shows).
  auto holdEdits = [this](bool hold) {
    saveButton_->setEnabled(!hold);
    deleteButton_->setEnabled(!hold);
    programList_->setEnabled(!hold);
    emit busyChanged(hold);
  };
  holdEdits(true);
  const std::string path = ui::pathFromQ(chosen);
  std::string message;
  // Written, and read back, on a thread of their own while the window
  // paints (a result of many PCs takes a while); neither can be stopped.
  RstFile* rst = document_.rst();
  // Copied here on the window's thread, since the worker must not read the panel's widgets.
  const CompanyInfo info = companyPanel_->info();
  bool stopped = false;
  const bool saved = ui::BackgroundLoad::run(
      this, {{QStringLiteral("결과 파일을 저장하는 중입니다..."), 1000}},
      [&](ui::LoadProgress& progress) {
        progress.report(0, 0, 0);
        return saveResultFile(*rst, info, path, message);
      },
      stopped, context_.loadPace, false);
  if (!saved) {
    // A failed save leaves the document's result in place and frees the edits; there may be no
    // message to show.
    if (!message.empty()) context_.prompter->inform(this, ui::toQ(message));
    holdEdits(false);
    return false;
  }
  context_.prompter->inform(this, ui::toQ(message));
  // The rows came from the old result, so they go before the document releases it.
  installModel_->clear();
  auto reread = std::make_unique<RstFile>();
  ResultIndex index;
  const bool loaded =
      ui::loadResultInBackground(this, path, *reread, index, stopped, context_.loadPace, false);
  document_.releaseRst();
  holdEdits(false);
  if (loaded) {
    // Installed first, because adoptIndex notes the generation the document has at that moment;
    // fillProgramList below then reuses the index.
    document_.installRst(std::move(reread));
    adoptIndex(std::move(index));
  } else {
    // What was written does not read back: the cause is in the log.
    context_.prompter->inform(this, ui::toQ(AppUtil::instance().loadText(61449)));
  }
  emit titleRequested(QFileInfo(chosen).fileName());
  // isHidden asks whether the panel itself was hidden, whatever the state of the window around it.
  if (companyPanel_->isHidden()) {
    companyPanel_->show();
    expandButton_->setText(QStringLiteral("확장(▲)"));
  }
  fillBaseInfo();
  fillProgramList();
  saveButton_->setEnabled(true);
  return true;
}

void CResultView::onSave() {
  if (!document_.holdsRst() || !document_.rst()->isLoaded()) {
    context_.prompter->inform(this, ui::u8(msg::kNoOpenResult));
    return;
  }
  // The panel is opened first, so that checkRequired can put the focus on an empty name the user
  // can see.
  if (companyPanel_->isHidden()) onExpand();
  if (checkRequired()) saveResult();
}

void CResultView::onDelete() {
  const std::vector<int> programs = model_->tickedPrograms();
  if (programs.empty()) {
    context_.prompter->inform(this, ui::u8(msg::kNothingToDelete));
    return;
  }
  // Marks the programs in the result in memory; the file on disk changes with the next save. The
  // refill finds the same generation and keeps the index.
  grid_.markDeleted(programs);
  fillProgramList();
}

void CResultView::onExpand() {
  if (companyPanel_->isVisible()) {
    companyPanel_->hide();
    expandButton_->setText(QStringLiteral("축소(▼)"));
  } else {
    companyPanel_->show();
    expandButton_->setText(QStringLiteral("확장(▲)"));
  }
}

void CResultView::onInstallInfo() {
  if (installList_->isVisible()) {
    installList_->hide();
    installInfoButton_->setText(QStringLiteral("설치정보 보이기"));
  } else {
    installList_->show();
    installInfoButton_->setText(QStringLiteral("설치정보 숨기기"));
  }
}
