// The aggregation view (dialog 102): the audit files of CheckOut/IPT with
// their check boxes on the left, the current totals' program list on the
// right. "취합하기" collects the checked audit files into new totals on a
// worker thread (the window keeps painting; a file that cannot be added is
// asked about while the worker waits) and saves them; "결과작성" builds a
// result from the checked programs, also on a worker, and hands it to the
// result view. A choice above the list shows totals files (CheckOut/TLS)
// instead: "취합하기" then merges the checked totals files into the totals
// that one collection of all their audit files would have made.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "gui/app/WindowContext.h"
#include "result/ResultIndex.h"

class CQuorvanta5Doc;
class CollectionThread;
class ResultBuildThread;
class ProgramListModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QTreeWidget;
class RstFile;
class TlsFile;
struct CollectOutcome;

class CJoinView : public QWidget {
  Q_OBJECT

 public:
  CJoinView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent = nullptr);
  // Stops a running worker and waits for it.
  ~CJoinView() override;

  // Lists the audit files of CheckOut/IPT (or, with the totals chosen, the
  // totals files of CheckOut/TLS), all unchecked.
  void fillFileList();
  // The kind of files listed: 0 audit files, 1 totals files.
  QComboBox* fileKindBox() const { return fileKind_; }
  // Fills the program list from the document's totals.
  void fillProgramList();
  void enableResultButton();
  // Stops a running collection or result building and waits for its worker
  // (the main window closes); nothing is saved.
  void stopWork();
  // A collection or result building runs.
  bool busy() const { return busy_; }
  // The index of the last result built, made on its worker (taken by the
  // result view).
  ResultIndex& builtIndex() { return builtIndex_; }

  QTreeWidget* fileList() const { return fileList_; }
  QTableView* programList() const { return programList_; }
  ProgramListModel* model() const { return model_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* collectButton() const { return collect_; }
  QPushButton* resultButton() const { return writeResult_; }
  QCheckBox* checkAllBox() const { return checkAll_; }

 public slots:
  void onCheckAll();
  void onCollect();
  void onWriteResult();

 signals:
  // The window title's file part.
  void titleRequested(const QString& name);
  // A collection or result building starts (true) or has ended (false).
  void busyChanged(bool busy);
  // A new result is the document's current one: the result view shows it
  // (its history's index for the view is builtIndex()).
  void resultBuilt();
  // A collection or result building has ended and the view is ready again.
  void workFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setBusy(bool busy);
  void fitFileList();
  void setControlsEnabled(bool enabled);
  bool askStop(const QString& path);
  void onCollectionFinished(int failed, bool stopped);
  void onResultFinished(bool built);
  void mergeTotalsFiles(const std::vector<std::string>& names);
  void onMergeFinished(bool merged, const QString& error);
  void joinWorker();

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  QGroupBox* files_ = nullptr;          // 1009
  QPushButton* writeResult_ = nullptr;  // 1000
  QCheckBox* checkAll_ = nullptr;       // 1017
  QComboBox* fileKind_ = nullptr;
  QPushButton* collect_ = nullptr;     // 1015
  QTreeWidget* fileList_ = nullptr;    // 1019
  QProgressBar* progress_ = nullptr;   // 1016
  QTableView* programList_ = nullptr;  // 1013
  ProgramListModel* model_ = nullptr;

  bool busy_ = false;
  // Files the collection has handled, and how many of them the bar left
  // behind when it went back to 0 after a failed file.
  int handled_ = 0;
  int progressBase_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> workerDone_{true};
  // The collection: the totals it fills and where they are saved.
  std::unique_ptr<CollectionThread> collection_;
  std::unique_ptr<TlsFile> newTotals_;
  std::string totalsPath_;
  QString totalsName_;
  // The result building.
  std::unique_ptr<ResultBuildThread> builder_;
  // The merging of totals files.
  std::thread merger_;
  std::unique_ptr<RstFile> newResult_;
  ResultIndex builtIndex_;
};
