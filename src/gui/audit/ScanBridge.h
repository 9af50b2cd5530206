// The scan's reports handed over to the window thread: the worker calls the
// ScanProgress operations, the bridge emits signals that carry copies and are
// delivered queued to the window that owns the bridge.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>

#include "audit/ScanProgress.h"

class ScanBridge : public QObject, public ScanProgress {
  Q_OBJECT

 public:
  explicit ScanBridge(QObject* parent = nullptr);

  // Worker thread. Texts and steps are passed on at most every 40 ms; the
  // last state always comes before finished.
  void folderText(const std::string& text) override;
  void fileText(const std::string& text) override;
  void step() override;
  void productFound(const std::string& table, const StringList& row) override;
  void finished(ScanResult result) override;

 signals:
  // Queued to the window thread.
  void progressed(const QString& folder, const QString& file, int steps, int products);
  void scanFinished(int result);

 private:
  void emitState(bool force);

  std::mutex mutex_;
  std::string folder_;
  std::string file_;
  int steps_ = 0;
  int products_ = 0;
  std::chrono::steady_clock::time_point lastEmit_{};
};
