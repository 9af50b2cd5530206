// The scene of the update tests: a program folder, an update server on the
// loopback address serving a folder made by `lists publish`, and recorders of
// what the update tells the user and the dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UpdateServer.h"
#include "appcore/CQuorvanta5Doc.h"
#include "update/CurlDownloader.h"
#include "update/MasterUpdate.h"

namespace testing_support {

// Plain sources (UTF-8, LF) of the three lists.
std::string checklistSource(const std::string& version, const std::vector<std::string>& rows);
std::string packageSource(const std::string& version, const std::vector<std::string>& rows);
std::string filterSource(const std::string& version);
// A checklist row with DB_ID `id`, shown as "메이커 제품<id> 1".
std::string checklistRow(const std::string& id);
// A package row with DB_ID `id`, shown as "Maker Suite<id>".
std::string packageRow(const std::string& id);

class RecordingObserver : public UpdateObserver {
 public:
  void step() override { ++steps; }
  void reportText(const std::string& text) override { report = text; }
  void statusText(const std::string& text) override { status = text; }
  void finished(bool ok) override {
    ++finishedCalls;
    stepsAtEnd = steps;
    succeeded = ok;
  }
  int steps = 0;
  int stepsAtEnd = -1;
  int finishedCalls = 0;
  bool succeeded = false;
  std::string report;
  std::string status;
};

class RecordingUi : public UpdateUi {
 public:
  void waitCursor(bool on) override { waiting = on; }
  void message(const std::string& text, bool error) override {
    messages.push_back(text);
    lastWasError = error;
  }
  LocalLists localLists() override {
    if (document == nullptr) return {};
    return LocalLists{document->checklist(), document->package(), document->filter()};
  }
  // Runs the worker on this thread and installs its outcome, as the dialog does.
  void openUpdateDialog(const UpdateJob& opened) override {
    ++dialogs;
    job = opened;
    if (!runWorker) return;
    UpdateOutcome outcome = runUpdate(opened, observer);
    result = outcome.allSucceeded;
    if (document != nullptr) document->install(outcome);
  }
  CQuorvanta5Doc* document = nullptr;
  bool runWorker = true;
  bool waiting = false;
  bool lastWasError = false;
  std::vector<std::string> messages;
  int dialogs = 0;
  UpdateJob job;
  bool result = false;
  RecordingObserver observer;
};

class UpdateFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // The server's folder for the base URL.
  std::string served(const std::string& name) const { return keyfile_ + "/" + name; }
  std::string baseUrl() const { return server_->url("file/keyfile/"); }

  // Writes the three sources and runs `lists publish` into the served folder.
  void publish(const std::string& checklist, const std::string& package, const std::string& filter);
  // A list in the program folder, scrambled from a UTF-8 source.
  void installLocal(const std::string& fileName, const std::string& utf8Source);
  std::string local(const std::string& name) const { return home_.file(name); }

  // The update command over `doc` with the program folder's settings as they
  // are now (start-up reads them once; a test changes them between runs).
  bool onUpdate(CQuorvanta5Doc& doc, Downloader& downloader, RecordingUi& ui, const std::string& url = "") {
    ui.document = &doc;
    return ::onUpdate(home_.context(), downloader, ui, url);
  }
  // A job for the worker in this program folder.
  UpdateJob jobFor(int checklist, int package, int filter) {
    UpdateJob job;
    job.downloader = &downloader_;
    job.baseUrl = baseUrl();
    job.folder = home_.context().folder;
    job.masterKey = home_.context().masterKey;
    job.updateChecklist = checklist;
    job.updatePackage = package;
    job.updateFilter = filter;
    return job;
  }

  TempHome home_;
  TempDir www_;
  TempDir sources_;
  std::string keyfile_;
  std::unique_ptr<UpdateServer> server_;
  CurlDownloader downloader_{5, 30};
};

}  // namespace testing_support
