#include "gui/audit/ScanBridge.h"

#include "gui/app/QtText.h"

ScanBridge::ScanBridge(QObject* parent) : QObject(parent) {}

void ScanBridge::folderText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = text;
  }
  changed();
}

void ScanBridge::fileText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = text;
  }
  changed();
}

void ScanBridge::step() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++steps_;
  }
  changed();
}

void ScanBridge::productFound(const std::string&, const StringList&) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++products_;
  }
  changed();
}

void ScanBridge::finished(ScanResult result) {
  {
    // The last state goes out even when a report is still on its way.
    std::lock_guard<std::mutex> lock(mutex_);
    emitState();
  }
  emit scanFinished(static_cast<int>(result));
}

void ScanBridge::acknowledge() {
  std::lock_guard<std::mutex> lock(mutex_);
  inFlight_ = false;
  if (dirty_) emitState();
}

void ScanBridge::changed() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (inFlight_) {
    dirty_ = true;
    return;
  }
  emitState();
}

void ScanBridge::emitState() {
  inFlight_ = true;
  dirty_ = false;
  // Queued to the window thread when called on the worker; the texts are
  // copies, converted here.
  emit progressed(ui::toQ(folder_), ui::toQ(file_), steps_, products_);
}
