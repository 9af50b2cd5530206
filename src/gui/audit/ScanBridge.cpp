#include "gui/audit/ScanBridge.h"

#include "gui/app/QtText.h"

ScanBridge::ScanBridge(QObject* parent) : QObject(parent) {}

void ScanBridge::folderText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = text;
  }
  emitState(false);
}

void ScanBridge::fileText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = text;
  }
  emitState(false);
}

void ScanBridge::step() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++steps_;
  }
  emitState(false);
}

void ScanBridge::productFound(const std::string&, const StringList&) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++products_;
}

void ScanBridge::finished(ScanResult result) {
  emitState(true);
  emit scanFinished(static_cast<int>(result));
}

void ScanBridge::emitState(bool force) {
  QString folder, file;
  int steps, products;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastEmit_ < std::chrono::milliseconds(40)) return;
    lastEmit_ = now;
    folder = ui::toQ(folder_);
    file = ui::toQ(file_);
    steps = steps_;
    products = products_;
  }
  emit progressed(folder, file, steps, products);
}
