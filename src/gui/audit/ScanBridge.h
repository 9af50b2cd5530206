// The scan's reports handed over to the window thread: the worker calls the
// ScanProgress operations, the bridge emits signals that carry copies and are
// delivered queued to the window that owns the bridge.
#pragma once

#include <QObject>
#include <QString>
#include <mutex>

#include "audit/ScanProgress.h"

class ScanBridge : public QObject, public ScanProgress {
  Q_OBJECT

 public:
  explicit ScanBridge(QObject* parent = nullptr);

  // Worker thread. At most one progress report is on its way at a time;
  // changes made meanwhile go with the next one, so the window always ends
  // up with the latest state and the worker never floods its queue.
  void folderText(const std::string& text) override;
  void fileText(const std::string& text) override;
  void step() override;
  void productFound(const std::string& table, const StringList& row) override;
  void finished(ScanResult result) override;

  // Window thread: the receiver of progressed() has shown it; a newer state
  // goes out now.
  void acknowledge();

 signals:
  void progressed(const QString& folder, const QString& file, int steps, int products);
  // The worker's last report; every progress report came before it.
  void scanFinished(int result);

 private:
  void changed();
  void emitState();  // with mutex_ held

  std::mutex mutex_;
  std::string folder_;
  std::string file_;
  int steps_ = 0;
  int products_ = 0;
  bool inFlight_ = false;
  bool dirty_ = false;
};
