// The progress dialog of an audit (dialog 130): starts the scan on its
// worker thread when shown, shows the folder and file the scan is at and the
// share of the expected steps, stops the scan on "중 지", and ends only when
// the worker's end report has come: Accepted when the scan ran to the end,
// Rejected when it was stopped.
#pragma once

#include <QDialog>
#include <memory>

#include "audit/CSearchThread.h"

class ChecklistFile;
class FilterFile;
class IptFile;
class QLabel;
class QProgressBar;
class QPushButton;
class ScanBridge;

class CSearchProgressDialog : public QDialog {
  Q_OBJECT

 public:
  // The scan fills `audit`; the three must outlive the dialog.
  CSearchProgressDialog(IptFile& audit, const ChecklistFile& checklist, const FilterFile* filter,
                        ScanSources sources, QWidget* parent = nullptr);
  // Stops the worker and waits for it.
  ~CSearchProgressDialog() override;

  // The stop button's action: the worker ends after the entry it is on.
  void stop();
  // Stops the worker, waits for it and ends the dialog (Rejected).
  void stopAndWait();
  bool scanEnded() const { return ended_; }
  int expectedSteps() const { return expected_; }

  // Enter and Esc, the close button and done() do not end the dialog before
  // the worker's end report.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void onProgress(const QString& folder, const QString& file, int steps);
  void onFinished(int result);
  void showText(QLabel* label, const QString& text);

  std::unique_ptr<CSearchThread> worker_;
  ScanBridge* bridge_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  int expected_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  bool ended_ = false;
};
