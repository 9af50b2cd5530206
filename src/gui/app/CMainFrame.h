// The main window: the menu, the tool panel at the top, one of the three
// views (audit, aggregation, result) in the middle and the status bar. It
// also carries the document's file commands Open and Export and writes each
// run's start and end lines into the log.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "gui/app/BackgroundLoad.h"
#include "gui/app/WindowContext.h"

class CQuorvanta5Doc;
class CToolPanel;
class CSearchView;
class CJoinView;
class CResultView;
class QAction;
class QLabel;
class QPrinter;
class QStackedWidget;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // The switch codes of the three views.
  enum View { kAuditView = 101, kJoinView = 102, kResultView = 103 };

  // Writes the start lines into the log before the window exists.
  CMainFrame(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent = nullptr);
  // Writes the end lines into the log.
  ~CMainFrame() override;

  // Shows the view of `code` (101, 102 or 103); any other code does nothing.
  void switchView(int code);
  // The code of the view shown.
  int activeView() const;

  // Opens `path` as File › Open does after its dialog: the kind by its
  // extension, the view switched, the file loaded and shown, the title set.
  // A totals or result file is read (and a result's history indexed) on a
  // thread of its own under a progress dialog whose "취소" keeps the file
  // held before; the call returns once it is shown, the window painting
  // meanwhile. A damaged file is said and the file held before stays.
  // Ignored while another file is being opened.
  void openFile(const QString& path);
  // Whether Export is enabled for the view shown.
  bool exportEnabled() const;

  // A menu command by its number (57601 Open, 57604 Export, ...); nullptr
  // for a number the menu does not have.
  QAction* command(int id) const;

  CToolPanel* toolPanel() const { return toolPanel_; }
  CSearchView* searchView() const { return searchView_; }
  CJoinView* joinView() const { return joinView_; }
  CResultView* resultView() const { return resultView_; }
  // Shows each lock-key pane's text ("CAP", "NUM", "SCRL") only while its
  // key is on; all three blank where the system does not say. Runs every
  // 200 ms and after each key.
  void refreshLockPanes();
  QLabel* lockPane(int index) const { return lockPanes_[index]; }
  // The printer whose page setup the print commands share (made on first use).
  QPrinter& printer();

 public slots:
  void onFileOpen();
  void onFileExport();
  void onPrintSetup();
  void onUpdate();
  void onPrint();
  void onSettings();
  void onAbout();
  void onMaker();
  void onOnlineHelp();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenu();
  void buildStatusBar();
  void onToolButton(int id);
  void onBanner(int half);
  void updateExportAction();
  void setTitle(const QString& name);
  void setBusy(bool busy);
  QWidget* viewOf(int code) const;
  // Runs `load` (which reads under the progress dialog), the commands
  // disabled meanwhile; a close asked for meanwhile follows it.
  bool whileOpening(const std::function<bool()>& load);

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  CToolPanel* toolPanel_ = nullptr;
  QStackedWidget* views_ = nullptr;
  CSearchView* searchView_ = nullptr;
  CJoinView* joinView_ = nullptr;
  CResultView* resultView_ = nullptr;
  QLabel* lockPanes_[3] = {};
  std::unique_ptr<QPrinter> printer_;
  bool opening_ = false;
  // The result view saves on a worker: opens wait, a close follows it.
  bool saving_ = false;
  bool closeAfterOpening_ = false;
};
