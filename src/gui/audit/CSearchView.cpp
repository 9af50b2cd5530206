#include "gui/audit/CSearchView.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "appcore/CQuorvanta5Doc.h"
#include "audit/AddToList.h"
#include "audit/AuditRun.h"
#include "audit/DiskPaths.h"
#include "audit/DiskSources.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "data/IptFile.h"
#include "gui/app/ButtonKeys.h"
#include "gui/app/DesktopLinks.h"
#include "gui/app/FileChooser.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/app/RaisedFrame.h"
#include "gui/audit/AuditListModel.h"
#include "gui/audit/CSearchProgressDialog.h"
#include "gui/audit/CUserInfoDialog.h"

CSearchView::CSearchView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent)
    : QWidget(parent), context_(context), document_(document) {
  setObjectName(QStringLiteral("101"));
  start_ = new QPushButton(QStringLiteral("점검시작"), this);
  start_->setObjectName(QStringLiteral("1001"));
  add_ = new QPushButton(QStringLiteral("목록추가"), this);
  add_->setObjectName(QStringLiteral("1003"));
  for (QPushButton* b : {start_, add_}) b->setMinimumSize(80, 24);
  connect(start_, &QPushButton::clicked, this, &CSearchView::onStartAudit);
  connect(add_, &QPushButton::clicked, this, &CSearchView::onListAdd);

  model_ = new AuditListModel(this);
  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("1014"));
  list_->setAccessibleName(QStringLiteral("점검 목록"));
  list_->setModel(model_);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setTextElideMode(Qt::ElideRight);
  list_->verticalHeader()->setVisible(false);
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->horizontalHeader()->setSectionsClickable(true);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->horizontalHeader()->setStretchLastSection(false);
  for (int c = 0; c < AuditListModel::kColumns; ++c) list_->setColumnWidth(c, AuditListModel::columnWidth(c));
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CSearchView::onHeaderClicked);
  connect(list_, &QTableView::doubleClicked, this, &CSearchView::onDoubleClicked);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addWidget(start_);
  buttons->addWidget(add_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);
  layout->addLayout(buttons);
  layout->addWidget(list_, 1);
  ui::addButtonKey(start_, QKeySequence(Qt::ALT | Qt::Key_S));
  ui::addButtonKey(add_, QKeySequence(Qt::ALT | Qt::Key_A));
  // Tab leaves the list for the next control.
  list_->setTabKeyNavigation(false);
  setTabOrder(start_, add_);
  setTabOrder(add_, list_);
}

void CSearchView::paintEvent(QPaintEvent*) {
  // The raised frame around the view's client area.
  ui::paintRaisedFrame(this);
}

void CSearchView::fillList() { model_->fill(*document_.ipt()); }

void CSearchView::onStartAudit() {
  if (progress_ != nullptr) return;
  const ChecklistFile* checklist = document_.checklist();
  if (checklist == nullptr) {
    context_.prompter->inform(this, ui::u8(msg::kNoChecklist));
    return;
  }
  // The sources first: a disk of another PC names its machine.
  ScanSources sources = context_.scanSources ? context_.scanSources() : ScanSources::system();
  AuditRun::UserInfo initial = AuditRun::initialUserInfo();
  AuditRun::applyAuditedMachine(
      initial, AuditRun::overAuditedMachine(context_.typedMachine, auditedMachineOf(sources)));
  CUserInfoDialog userInfo(*context_.prompter, initial, this, context_.namesEditable);
  if (userInfo.exec() != QDialog::Accepted) return;
  const AuditRun::UserInfo info = userInfo.info();
  // The operating-system row names the system the dialog confirmed.
  if (context_.namesEditable) sources.osName = info.osText;

  model_->clear();
  document_.releaseIpt();
  IptFile* audit = document_.ipt();
  AuditRun::begin(*audit);

  // The settings file as it is now, not as it was at start-up.
  context_.program->reloadSettings();
  sources.detailSearch = context_.program->detailSearch;
  const FilterFile* filter = document_.filter();
  int result;
  {
    CSearchProgressDialog dialog(*audit, *checklist, filter, std::move(sources), this);
    progress_ = &dialog;
    result = dialog.exec();
    progress_ = nullptr;
  }
  // The registry search is done with the filter.
  document_.releaseFilter();

  if (result != QDialog::Accepted) {
    document_.releaseIpt();
    if (!closing_) context_.prompter->inform(this, ui::u8(msg::kAuditNotDone));
    return;
  }
  // An audit file of the same name (the same PC on the same day) is not
  // replaced unasked: No keeps it and saves under a name with a counter.
  AuditRun::Existing existing = AuditRun::Existing::kReplace;
  if (AuditRun::auditFileExists(info) &&
      !context_.prompter->ask(this,
                              ui::toQ(msg::format(msg::kAuditFileExists,
                                                  AuditRun::auditFileName(info.groupName, info.resultName)))))
    existing = AuditRun::Existing::kKeepBoth;
  std::string message;
  if (!AuditRun::finish(*audit, info, message, existing)) {
    context_.prompter->inform(this, ui::toQ(message));
    return;
  }
  context_.program->reloadSettings();
  if (context_.program->endClose) {
    emit closeRequested();
    return;
  }
  context_.prompter->inform(this, ui::toQ(message));
  emit titleRequested(ui::toQ(info.resultName));
  fillList();
}

void CSearchView::stopScan() {
  if (progress_ == nullptr) return;
  closing_ = true;
  progress_->stopAndWait();
}

void CSearchView::onListAdd() {
  IptFile* audit = document_.ipt();
  if (!audit->isLoaded()) {
    context_.prompter->inform(this, ui::u8(msg::kNoOpenAudit));
    return;
  }
  const QString path =
      context_.files->openFile(this, QString(), addFolder(), QStringLiteral("Execute File (*.exe)"));
  if (path.isEmpty()) return;
  // A disk of another PC: a file on it is named as that PC names it.
  const std::shared_ptr<const DiskPaths> disk = context_.scanSources ? context_.scanSources().disk : nullptr;
  const AddOutcome outcome =
      addProgramFile(*audit, ui::pathFromQ(path), model_->numbersInOrder(), disk.get());
  switch (outcome.result) {
    case AddResult::kAdded: {
      const int row = model_->append('3', *audit->addList().row(outcome.row), audit->addList().header());
      selectRow(row);
      list_->setFocus();
      return;
    }
    case AddResult::kAlreadyRegistered:
      context_.prompter->inform(this, ui::toQ(outcome.message));
      selectRow(model_->rowOfNumber(outcome.matchedNumber));
      return;
    case AddResult::kInsertFailed:
      return;
    default:
      context_.prompter->inform(this, ui::toQ(outcome.message));
      return;
  }
}

QString CSearchView::addFolder() const {
  // Where programs are installed: the first audited root's "Program Files"
  // (the root itself when it has none), this system's program folder on
  // Windows, else the user's home.
  if (!context_.auditRoots.isEmpty()) {
    const QDir root(context_.auditRoots.first());
    const QString programs = root.filePath(QStringLiteral("Program Files"));
    return QFileInfo(programs).isDir() ? programs : root.path();
  }
#ifdef Q_OS_WIN
  return QDir::toNativeSeparators(qEnvironmentVariable("ProgramFiles", QStringLiteral("C:\\Program Files")));
#else
  return QDir::homePath();
#endif
}

void CSearchView::selectRow(int row) {
  if (row < 0) return;
  const QModelIndex index = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(index,
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(index);
}

void CSearchView::onHeaderClicked(int column) {
  const bool ascending = model_->nextSortAscending();
  if (model_->sortByHeaderClick(column)) {
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

void CSearchView::onDoubleClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  std::string cell = codepage::cp949ToNative(model_->item(index.row())[7]);
  // A disk of another PC writes the paths as that PC knows them: the folder
  // opened is the one on the disk.
  const std::shared_ptr<const DiskPaths> disk = context_.scanSources ? context_.scanSources().disk : nullptr;
  std::string onDisk;
  bool shown = false;
  if (disk != nullptr && disk->nativePath(cell, onDisk, shown)) cell = onDisk;
  QString folder = ui::pathToQ(cell);
  // A program added by hand carries its file's full path: its folder opens.
  if (QFileInfo(folder).isFile()) folder = QFileInfo(folder).absolutePath();
  context_.desktop->openFolder(folder);
}
