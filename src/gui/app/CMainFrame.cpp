/*
 * Runs the main window: three views stacked over one document, with menu commands, tool panel
 * buttons and view signals led to shared handlers. openFile() picks the view by the kind of file;
 * totals and results are read on a background thread into fresh objects and installed in the
 * document only after they loaded. Three flags guard the document meanwhile: `opening_` and
 * `saving_` turn away another open, and `closeAfterOpening_` remembers a close that has to wait.
 * The export command follows the active view and what the document holds for it.
 */
#include "gui/app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "appcore/CQuorvanta5Doc.h"
#include "appcore/FileKinds.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/Logger.h"
#include "core/Messages.h"
#include "core/XlsxFile.h"
#include "gui/app/AboutDialogs.h"
#include "gui/app/BackgroundLoad.h"
#include "gui/app/CSettingsDialog.h"
#include "gui/app/CToolButton.h"
#include "gui/app/CToolPanel.h"
#include "gui/app/DesktopLinks.h"
#include "gui/app/FileChooser.h"
#include "gui/app/LockKeyState.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/audit/CSearchView.h"
#include "gui/collect/CJoinView.h"
#include "gui/compare/CCompareDialog.h"
#include "gui/report/CReportPrintDlg.h"
#include "gui/result/CResultView.h"
#include "gui/update/CUpdateDialog.h"
#include "result/ResultIndex.h"

namespace {

QString title() { return ui::toQ(AppUtil::instance().loadText(57344)); }

// The extension of a path as the Open command compares it: lower case.
std::string lowerExtension(const QString& path) {
  // Only the file name is looked at, so a dot in a folder name cannot pass for an extension.
  return codepage::toLower(AppUtil::fileExtension(ui::fromQ(QFileInfo(path).fileName())));
}

}  // namespace

CMainFrame::CMainFrame(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent)
    : QMainWindow(parent), context_(context), document_(document) {
  const std::string name = AppUtil::instance().loadText(57344);
  Logger::instance().write("<<<<<  START " + name + "  >>>>>");
  Logger::instance().write("TYPE : " + AppUtil::instance().loadText(61447));

  setObjectName(QStringLiteral("CMainFrame"));
  setWindowIcon(QIcon(QStringLiteral(":/pictures/quorvanta.png")));
  setMinimumSize(735, 600);

  toolPanel_ = new CToolPanel(this);
  auto* rebar = new QToolBar(this);
  rebar->setObjectName(QStringLiteral("59396"));
  rebar->setMovable(false);
  rebar->setFloatable(false);
  rebar->addWidget(toolPanel_);
  addToolBar(Qt::TopToolBarArea, rebar);
  connect(toolPanel_, &CToolPanel::buttonClicked, this, &CMainFrame::onToolButton);
  connect(toolPanel_, &CToolPanel::bannerClicked, this, &CMainFrame::onBanner);

  views_ = new QStackedWidget(this);
  searchView_ = new CSearchView(context_, document_, views_);
  joinView_ = new CJoinView(context_, document_, views_);
  resultView_ = new CResultView(context_, document_, views_);
  views_->addWidget(searchView_);
  views_->addWidget(joinView_);
  views_->addWidget(resultView_);
  views_->setCurrentWidget(searchView_);
  setCentralWidget(views_);
  connect(searchView_, &CSearchView::titleRequested, this, &CMainFrame::setTitle);
  connect(searchView_, &CSearchView::closeRequested, this, &QWidget::close);
  connect(joinView_, &CJoinView::titleRequested, this, &CMainFrame::setTitle);
  connect(resultView_, &CResultView::titleRequested, this, &CMainFrame::setTitle);
  connect(joinView_, &CJoinView::busyChanged, this, &CMainFrame::setBusy);
  // The result view is busy while it saves, which is what `saving_` stands for in openFile() and
  // closeEvent(). A close refused meanwhile is made up for here, through a timer so that the
  // view's signal has returned before the window goes.
  connect(resultView_, &CResultView::busyChanged, this, [this](bool busy) {
    saving_ = busy;
    setBusy(busy);
    if (!busy && closeAfterOpening_) QTimer::singleShot(0, this, &QWidget::close);
  });
  // The index built by the join view is moved, not copied, into the result view. As in openFile(),
  // this comes before the view is filled.
  connect(joinView_, &CJoinView::resultBuilt, this, [this] {
    resultView_->adoptIndex(std::move(joinView_->builtIndex()));
    switchView(kResultView);
    resultView_->fillProgramList();
    resultView_->fillBaseInfo();
    updateExportAction();
  });

  // The menu has to exist before updateExportAction() below, which finds its action by object name
  // and does nothing when there is none.
  buildMenu();
  buildStatusBar();
  setWindowTitle(title());
  updateExportAction();
  // The keyboard goes from the tool panel to the view.
  setTabOrder(toolPanel_->button(CToolPanel::kPrint), searchView_);
}

CMainFrame::~CMainFrame() {
  const std::string name = AppUtil::instance().loadText(57344);
  Logger::instance().write("<<<<<  END " + name + " >>>>>");
  Logger::instance().write("===============================\r\n");
}

void CMainFrame::buildMenu() {
  // The id becomes the action's object name. command() finds an action by it, and setBusy() takes
  // actions without a name, such as separators, as not its concern. `slot` may be a member
  // function or a lambda.
  auto add = [this](QMenu* menu, int id, const char* text, const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::number(id));
    if (!keys.isEmpty()) {
      action->setShortcut(keys);
      action->setShortcutContext(Qt::ApplicationShortcut);
    }
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("파일(&F)"));
  add(file, 57601, "열기(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O), &CMainFrame::onFileOpen);
  add(file, 57604, "내보내기(&A)...", {}, &CMainFrame::onFileExport);
  add(file, 57650, "비교(&C)...", {},
      [this] { CCompareDialog::compareFiles(context_, document_, printer(), this); });
  file->addSeparator();
  QAction* print = add(file, 32775, "인쇄(&P)...", QKeySequence(Qt::CTRL | Qt::Key_P), &CMainFrame::onPrint);
  // setShortcuts() replaces the key that add() has set, so Ctrl+P must be listed again beside
  // Ctrl+5.
  print->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::CTRL | Qt::Key_5)});
  add(file, 57606, "인쇄 설정(&R)...", {}, &CMainFrame::onPrintSetup);
  file->addSeparator();
  add(file, 57665, "종료(&X)", {}, &QWidget::close);
  connect(file, &QMenu::aboutToShow, this, &CMainFrame::updateExportAction);

  // The three views by keyboard, numbered as the tool panel's buttons are;
  // Ctrl+4 and Ctrl+5 are the panel's update and print.
  QMenu* views = menuBar()->addMenu(QStringLiteral("보기(&V)"));
  // The view codes serve as command ids too, so command(kAuditView) gives this entry.
  add(views, kAuditView, "점검(&1)", QKeySequence(Qt::CTRL | Qt::Key_1), [this] { switchView(kAuditView); });
  add(views, kJoinView, "취합(&2)", QKeySequence(Qt::CTRL | Qt::Key_2), [this] { switchView(kJoinView); });
  add(views, kResultView, "결과작성(&3)", QKeySequence(Qt::CTRL | Qt::Key_3),
      [this] { switchView(kResultView); });

  QMenu* tools = menuBar()->addMenu(QStringLiteral("도구(&T)"));
  QAction* update =
      add(tools, 32773, "업데이트(&U)...", QKeySequence(Qt::CTRL | Qt::Key_U), &CMainFrame::onUpdate);
  update->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::CTRL | Qt::Key_4)});
  tools->addSeparator();
  add(tools, 32774, "환경설정(&C)", {}, &CMainFrame::onSettings);

  QMenu* help = menuBar()->addMenu(QStringLiteral("도움말(&H)"));
  add(help, 57664, "Quorvanta4 정보(&A)...", {}, &CMainFrame::onAbout);
  add(help, 32772, "Zelkora", {}, &CMainFrame::onMaker);
  help->addSeparator();
  add(help, 32771, "온라인도움말", {}, &CMainFrame::onOnlineHelp);
}

void CMainFrame::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("59393"));
  for (int i = 0; i < 3; ++i) {
    // The panes are named 59137, 59138 and 59139 for CAP, NUM and SCRL, in the order
    // refreshLockPanes() fills them. The width is measured on "SCRL" for all three, so that a pane
    // keeps its place when its text comes and goes.
    lockPanes_[i] = new QLabel(bar);
    lockPanes_[i]->setObjectName(QString::number(59137 + i));
    lockPanes_[i]->setAlignment(Qt::AlignCenter);
    lockPanes_[i]->setMinimumWidth(lockPanes_[i]->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) +
                                   12);
    lockPanes_[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    bar->addPermanentWidget(lockPanes_[i]);
  }
  // A source set by the caller is kept; only an empty one gets the system's.
  if (!context_.lockKeys) context_.lockKeys = ui::systemLockKeys;
  refreshLockPanes();
  // A lock key may be pressed while another program has the keyboard, and then no key event
  // arrives here. The state is therefore asked for five times a second as well.
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, &CMainFrame::refreshLockPanes);
  poll->start(200);
  // The filter sits on the application because key events go to the widget with the focus, not to
  // this window.
  qApp->installEventFilter(this);
  if (!context_.sourcesNote.isEmpty()) {
    auto* note = new QLabel(context_.sourcesNote, bar);
    note->setObjectName(QStringLiteral("sourcesNote"));
    bar->addWidget(note, 1);
  }
}

// An unknown state leaves all three panes blank, the same as keys that are off. The text is set
// only when it differs, so the poll does not touch unchanged labels.
void CMainFrame::refreshLockPanes() {
  const platform::LockKeys keys = context_.lockKeys ? context_.lockKeys() : platform::LockKeys();
  const bool on[3] = {keys.capsLock, keys.numLock, keys.scrollLock};
  const char* names[3] = {"CAP", "NUM", "SCRL"};
  for (int i = 0; i < 3; ++i) {
    const QString text = keys.known && on[i] ? QString::fromLatin1(names[i]) : QString();
    if (lockPanes_[i]->text() != text) lockPanes_[i]->setText(text);
  }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // The state is read from a zero timer, after the release has been handled. The event itself is
  // only watched and goes on its normal way.
  if (event->type() == QEvent::KeyRelease) QTimer::singleShot(0, this, &CMainFrame::refreshLockPanes);
  return QMainWindow::eventFilter(watched, event);
}

// Null when no action bears the id, so callers have to test the result.
QAction* CMainFrame::command(int id) const {
  return findChild<QAction*>(QString::number(id), Qt::FindChildrenRecursively);
}

QWidget* CMainFrame::viewOf(int code) const {
  switch (code) {
    case kAuditView:
      return searchView_;
    case kJoinView:
      return joinView_;
    case kResultView:
      return resultView_;
    default:
      return nullptr;
  }
}

int CMainFrame::activeView() const {
  QWidget* current = views_->currentWidget();
  if (current == searchView_) return kAuditView;
  if (current == joinView_) return kJoinView;
  return kResultView;
}

// Does nothing for an unknown code or the view already shown; the file list of the join view is
// therefore refilled on a real change only, not on a second press of its button.
void CMainFrame::switchView(int code) {
  QWidget* view = viewOf(code);
  if (view == nullptr || view == views_->currentWidget()) return;
  const int buttons[3] = {CToolPanel::kAudit, CToolPanel::kCollect, CToolPanel::kResult};
  for (int i = 0; i < 3; ++i) {
    CToolButton* button = toolPanel_->button(buttons[i]);
    // This needs the view codes to be consecutive in the order of `buttons`: kAuditView + 1 must
    // be the join view and kAuditView + 2 the result view. A new code between them would select
    // the wrong button.
    if (code == kAuditView + i)
      button->select();
    else
      button->unselect();
  }
  if (code == kJoinView) joinView_->fillFileList();
  views_->setCurrentWidget(view);
  updateExportAction();
}

void CMainFrame::onToolButton(int id) {
  switch (id) {
    case CToolPanel::kAudit:
      switchView(kAuditView);
      break;
    case CToolPanel::kCollect:
      switchView(kJoinView);
      break;
    case CToolPanel::kResult:
      switchView(kResultView);
      break;
    case CToolPanel::kUpdate:
      onUpdate();
      break;
    case CToolPanel::kPrint:
      onPrint();
      break;
    default:
      break;
  }
}

void CMainFrame::onBanner(int half) {
  // Half 0 takes the first address and any other value the second, so the index stays within the
  // pair.
  const QString& address = context_.bannerUrls[half == 0 ? 0 : 1];
  if (address.isEmpty()) return;
  context_.desktop->openUrl(QUrl(address));
}

// Calls must come in pairs. The first notes on each action whether it was enabled, the second puts
// that back; two calls with true in a row would note the disabled state as the one to restore. The
// export action is worked out anew at the end, since the work may have changed what the document
// holds.
void CMainFrame::setBusy(bool busy) {
  // While a worker uses the document's files, nothing may replace them: the
  // menu commands and the tool panel wait until it has ended.
  for (QAction* action : findChildren<QAction*>()) {
    if (action->objectName().isEmpty()) continue;
    if (busy) {
      action->setProperty("enabledBeforeBusy", action->isEnabled());
      action->setEnabled(false);
    } else if (action->property("enabledBeforeBusy").isValid()) {
      action->setEnabled(action->property("enabledBeforeBusy").toBool());
    }
  }
  toolPanel_->setEnabled(!busy);
  if (!busy) updateExportAction();
}

void CMainFrame::setTitle(const QString& name) {
  // With a name "a.rst" the title reads "a.rst - " followed by the program's name; an empty name
  // leaves the program's name alone.
  setWindowTitle(name.isEmpty() ? title() : name + QStringLiteral(" - ") + title());
}

void CMainFrame::onFileOpen() {
  const QString folder = ui::pathToQ(AppUtil::instance().appFolder() + "CheckOut");
  const QString path = context_.files->openFile(
      this, QString(), folder,
      QStringLiteral("All File (*.ipt *.tls *.rst);;IPT File (*.ipt);;TLS File (*.tls);;RST File (*.rst)"));
  if (path.isEmpty()) return;
  openFile(path);
}

// The view is switched before the load, so it stays switched when the file proves damaged or the
// load is stopped. The title changes only at the end, after success.
void CMainFrame::openFile(const QString& path) {
  // A file being read or a result being saved holds the document.
  if (opening_ || saving_) return;
  const std::string native = ui::pathFromQ(path);
  const filekinds::FileKind kind = filekinds::kindOf(native);
  const QString damaged = ui::toQ(AppUtil::instance().loadText(61449));
  if (kind == filekinds::FileKind::kIpt) {
    switchView(kAuditView);
    // This kind is loaded in place on the window's own thread. The held one is released first, so
    // a failed load does not bring it back.
    document_.releaseIpt();
    if (!document_.ipt()->load(native)) {
      context_.prompter->inform(this, damaged);
      updateExportAction();
      return;
    }
    searchView_->fillList();
  } else if (kind == filekinds::FileKind::kTls) {
    switchView(kJoinView);
    // The file is read into an object of its own. The document's totals are replaced by
    // installTls() after success, so a cancel or a damaged file leaves them as they were.
    auto tls = std::make_unique<TlsFile>();
    bool stopped = false;
    const bool loaded = whileOpening([&] {
      // The inner lambda runs on the loading thread and refers to locals of this function; that
      // holds because run() returns only after the work has ended.
      return ui::BackgroundLoad::run(
          this, {{QStringLiteral("취합 파일을 읽는 중입니다..."), 1000}},
          [&](ui::LoadProgress& progress) {
            tls->setReadProgress(
                [&progress](uint64_t done, uint64_t total) { return progress.report(0, done, total); });
            return tls->load(native);
          },
          stopped, context_.loadPace);
    });
    if (stopped) return;  // the totals held before stay
    if (!loaded) {
      context_.prompter->inform(this, damaged);
      updateExportAction();
      return;
    }
    // The reader's callback refers to the LoadProgress of the finished run, so it is taken off
    // before the object moves into the document.
    tls->setReadProgress({});
    document_.installTls(std::move(tls));
    joinView_->fillProgramList();
    joinView_->enableResultButton();
  } else if (kind == filekinds::FileKind::kRst) {
    switchView(kResultView);
    // Read, and the history indexed for the view, on the loading thread.
    auto rst = std::make_unique<RstFile>();
    ResultIndex index;
    bool stopped = false;
    const bool loaded = whileOpening(
        [&] { return ui::loadResultInBackground(this, native, *rst, index, stopped, context_.loadPace); });
    if (stopped) return;  // the result held before stays
    if (!loaded) {
      context_.prompter->inform(this, damaged);
      updateExportAction();
      return;
    }
    // The document gets the new result first, then the view its index, and only then are the
    // fields and the list filled.
    document_.installRst(std::move(rst));
    resultView_->adoptIndex(std::move(index));
    resultView_->fillBaseInfo();
    // Names ending in .itv or .rpt load nothing here and go on to set the title. Any other name
    // gets the message and leaves the title unchanged.
    resultView_->fillProgramList();
  } else if (const std::string extension = lowerExtension(path); extension != ".itv" && extension != ".rpt") {
    context_.prompter->inform(this, ui::u8(msg::kUnknownFormat));
    return;
  }
  setTitle(QFileInfo(path).fileName());
  updateExportAction();
}

bool CMainFrame::whileOpening(const std::function<bool()>& load) {
  // Set before load(), which runs an event loop of its own: a close or another open can arrive
  // while it is still working. The flag falls only after the commands are back, and a close that
  // was put off is queued, so that openFile() can finish first.
  opening_ = true;
  setBusy(true);
  // The views too: a collection or a result built meanwhile would work on
  // the document the load is about to replace (the dialog blocks the
  // window only once it shows).
  views_->setEnabled(false);
  const bool loaded = load();
  views_->setEnabled(true);
  setBusy(false);
  opening_ = false;
  // The window was asked to close meanwhile: it closes now.
  if (closeAfterOpening_) QTimer::singleShot(0, this, &QWidget::close);
  return loaded;
}

bool CMainFrame::exportEnabled() const {
  switch (activeView()) {
    case kAuditView:
      return document_.holdsIpt();
    case kJoinView:
      return document_.holdsTls();
    default:
      return document_.holdsRst();
  }
}

void CMainFrame::updateExportAction() {
  if (QAction* action = command(57604)) action->setEnabled(exportEnabled());
}

void CMainFrame::onFileExport() {
  // Tested again here because the document may have changed since the action was last enabled.
  updateExportAction();
  if (!exportEnabled()) return;
  const QString folder = ui::pathToQ(AppUtil::instance().appFolder() + "CheckOut");
  // The date stamp is the proposed file name. The .xlsx filter is offered only when workbooks can
  // be written.
  const QString path = context_.files->saveFile(
      this, QStringLiteral("내보내기"), folder, ui::toQ(AppUtil::dateStamp(false)),
      QStringLiteral("Excel 문서 (*.xls);;TEXT 문서 (*.txt)") +
          (xlsx::available() ? QStringLiteral(";;Excel 통합 문서 (*.xlsx)") : QString()),
      QStringLiteral("xls"));
  if (path.isEmpty()) return;
  const std::string native = ui::pathFromQ(path);
  // A name ending in .xlsx gets a workbook, any other the tab text.
  const bool workbook = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
  bool written = false;
  // exportEnabled() has just confirmed, for this same active view, that the document holds the
  // file to be written.
  switch (activeView()) {
    case kAuditView:
      written = document_.ipt()->exportTo(native, workbook);
      break;
    case kJoinView:
      written = document_.tls()->exportTo(native, workbook);
      break;
    default:
      written = document_.rst()->exportTo(native, workbook);
      break;
  }
  // The cause is in the log; the user learns that nothing was written.
  if (!written) context_.prompter->inform(this, ui::u8(msg::kSaveFailed));
}

QPrinter& CMainFrame::printer() {
  // Made at the first use and then kept, so that choices from the page setup also reach printing
  // and comparing.
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return *printer_;
}

void CMainFrame::onPrintSetup() {
  QPageSetupDialog dialog(&printer(), this);
  dialog.exec();
}

void CMainFrame::onUpdate() { CUpdateDialog::onUpdate(context_, document_, this); }

void CMainFrame::onPrint() {
  // The callbacks let the print dialog work this window: show a result under the title of its
  // path, check and save the one in the view, and bring up the result view. Because of the "&&",
  // saveResult() runs only when checkRequired() agrees, and true means that both succeeded.
  CReportPrintDlg::printResult(
      context_, document_, printer(), this,
      [this](const QString& path) {
        switchView(kResultView);
        resultView_->fillBaseInfo();
        resultView_->fillProgramList();
        setTitle(QFileInfo(path).fileName());
        updateExportAction();
      },
      [this] { return resultView_->checkRequired() && resultView_->saveResult(); },
      [this] { switchView(kResultView); });
}

void CMainFrame::onSettings() {
  CSettingsDialog dialog(*context_.program, this);
  dialog.exec();
}

void CMainFrame::onAbout() {
  CAboutDialog dialog(this);
  dialog.exec();
}

void CMainFrame::onMaker() {
  CMakerDialog dialog(this);
  dialog.exec();
}

void CMainFrame::onOnlineHelp() {
  const std::string& address = context_.program->manualUrl;
  // Without an address the command does nothing.
  if (address.empty()) return;
  context_.desktop->openUrl(QUrl(QString::fromStdString(address)));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A file being opened is given up first; the window closes once its
  // loading has ended.
  if (saving_) {
    // The close is not lost: the handler of the result view's busyChanged asks for it again once
    // the save has ended.
    closeAfterOpening_ = true;
    event->ignore();
    return;
  }
  if (opening_) {
    // whileOpening() repeats the close when the load has ended. The dialog is found by the object
    // name that BackgroundLoad::run() gives it, so the two names must stay equal; its canceled()
    // signal asks the work to stop, as the button does.
    closeAfterOpening_ = true;
    if (auto* dialog = findChild<QProgressDialog*>(QStringLiteral("loadProgress"))) emit dialog->canceled();
    event->ignore();
    return;
  }
  // A running scan is stopped and waited for before the window goes.
  searchView_->stopScan();
  // Both views must have ended their work before the base class gets the event, since that work
  // uses the document.
  joinView_->stopWork();
  QMainWindow::closeEvent(event);
}
