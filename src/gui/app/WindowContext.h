// What the windows are given at start-up instead of reaching for globals: the
// program context, the message boxes, the file dialogs, the desktop's browser
// and what an audit walks. Tests build one with their own answers.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "audit/AuditRun.h"
#include "audit/CSearchThread.h"
#include "core/ProgramContext.h"
#include "platform/LockKeys.h"

namespace ui {

class Prompter;
class FileChooser;
class DesktopLinks;

struct WindowContext {
  ProgramContext* program = nullptr;
  Prompter* prompter = nullptr;
  FileChooser* files = nullptr;
  DesktopLinks* desktop = nullptr;
  // What the next audit walks; unset: this computer's fixed drives.
  std::function<ScanSources()> scanSources;
  // The folders that --root named (native), walked instead of the fixed
  // drives; empty: the fixed drives.
  QStringList auditRoots;
  // The audited machine's names given at start-up (cp949; "" : not given),
  // which win over what an audited disk's registry tells.
  AuditRun::AuditedMachine typedMachine;
  // The user-information dialog lets the auditor correct the machine's
  // names (an audit of another disk, or names given at start-up).
  bool namesEditable = false;
  // Said in the status bar when the audit walks other folders than the fixed
  // drives ("" otherwise).
  QString sourcesNote;
  // The lock keys' state for the status bar (the system's, or a test's).
  std::function<platform::LockKeys()> lockKeys;
  // The two web addresses behind the banner's upper and lower half.
  QString bannerUrls[2];
  // Called on the loading thread with every progress report while a totals
  // or result file opens (tests hold the loading there); unset: nothing.
  std::function<void()> loadPace;
};

}  // namespace ui
