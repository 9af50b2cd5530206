// The update dialog (dialog 142) and the update command around it. The
// command (Ctrl+U, the tool panel's button) compares the server's versions
// with the lists in use (the core's onUpdate) and opens the dialog; "시 작"
// runs the core's update worker on its thread, whose reports arrive here
// queued: the step bar, the status line and the report. When the worker has
// ended, the dialog installs the lists it loaded into the document. "종 료"
// closes the dialog only once no worker runs.
#pragma once

#include <QDialog>
#include <memory>

#include "gui/app/WindowContext.h"
#include "update/MasterUpdate.h"

class CQuorvanta5Doc;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class UpdateThread;

class CUpdateDialog : public QDialog, public UpdateObserver {
  Q_OBJECT

 public:
  CUpdateDialog(ui::WindowContext& context, CQuorvanta5Doc& document, UpdateJob job,
                QWidget* parent = nullptr);
  ~CUpdateDialog() override;

  // The update command; returns when the dialog (if any) has closed.
  static void onUpdate(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent);

  QPushButton* startButton() const { return start_; }
  QPushButton* closeButton() const { return close_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* statusLabel() const { return status_; }
  QPlainTextEdit* report() const { return report_; }
  // A worker was started and its lists are not in the document yet.
  bool running() const;
  const UpdateJob& job() const { return job_; }

 signals:
  // The worker has ended and its lists are in the document.
  void updateFinished(bool allSucceeded);

 public slots:
  void onStart();
  void reject() override;

 private:
  // UpdateObserver, called on the worker.
  void step() override;
  void reportText(const std::string& text) override;
  void statusText(const std::string& text) override;
  void finished(bool allSucceeded) override;
  void onWorkerFinished(bool allSucceeded);

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  UpdateJob job_;
  std::unique_ptr<UpdateThread> worker_;
  bool installed_ = false;
  QPushButton* start_ = nullptr;      // 1
  QPushButton* close_ = nullptr;      // 2
  QProgressBar* progress_ = nullptr;  // 1046
  QLabel* status_ = nullptr;          // 1047
  QPlainTextEdit* report_ = nullptr;  // 1017
};
