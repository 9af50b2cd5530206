// The desktop program's start-up: the command line (--home, --root,
// --windows-dir, the audited machine's names, a file to open), the
// single-instance rule, the program
// context, the log and the CheckOut folder, the document and the main window.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramContext.h"
#include "gui/app/WindowContext.h"

class CMainFrame;
class CQuorvanta5Doc;
class QApplication;

namespace platform {
class InstanceLock;
}

struct DesktopOptions {
  QString home;        // --home DIR ("" : QUORVANTA_HOME, else the program's folder)
  QStringList roots;   // --root [X:=]DIR..., walked instead of the fixed drives
  QString windowsDir;  // --windows-dir DIR
  // --pc-name, --user-name, --cpu-name, --os-name, --manage-no: the audited
  // machine's names ("" : not given).
  QString pcName, userName, cpuName, osName, manageNo;
  QString file;  // a file to open as File › Open does
  bool help = false;

  // False with `error` for an unknown option, a missing value or a --root or
  // --windows-dir that is not a folder (a --root keeps its "X:=" and its
  // folder is made absolute).
  static bool parse(const QStringList& arguments, DesktopOptions& options, QString& error);
  static const char* usage();
};

// The program font: "굴림" 9 point where the system has it, else a font with
// Hangul that the system has.
void applyProgramFont(QApplication& app);

class CQuorvanta5App {
 public:
  CQuorvanta5App(ui::Prompter& prompter, ui::FileChooser& files, ui::DesktopLinks& desktop);
  ~CQuorvanta5App();
  CQuorvanta5App(const CQuorvanta5App&) = delete;
  CQuorvanta5App& operator=(const CQuorvanta5App&) = delete;

  // The start-up sequence. False when another instance runs ("이미 실행되고
  // 있습니다." shown, nothing logged): the program ends.
  bool initInstance(const DesktopOptions& options);

  CMainFrame* mainFrame() const { return frame_.get(); }
  CQuorvanta5Doc* document() const { return document_.get(); }
  ProgramContext& program() { return program_; }
  ui::WindowContext& windowContext() { return context_; }

 private:
  std::unique_ptr<platform::InstanceLock> lock_;
  ProgramContext program_;
  ui::WindowContext context_;
  std::unique_ptr<CQuorvanta5Doc> document_;
  std::unique_ptr<CMainFrame> frame_;
};
