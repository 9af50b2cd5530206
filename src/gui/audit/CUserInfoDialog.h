// The user-information dialog (dialog 135): shows the PC's descriptions and
// names, takes the group name, the PC kind and the result name, and refuses
// to close until the audit run's checks pass.
#pragma once

#include <QDialog>

#include "audit/AuditRun.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace ui {
class Prompter;
}

class CUserInfoDialog : public QDialog {
  Q_OBJECT

 public:
  // `initial`: the start values (AuditRun::initialUserInfo()). With
  // `editableNames` (an audit of another PC's disk) the OS, PC model,
  // computer and user names can be corrected too; else they are read-only.
  CUserInfoDialog(ui::Prompter& prompter, AuditRun::UserInfo initial, QWidget* parent = nullptr,
                  bool editableNames = false);

  // The values confirmed (valid after the dialog was accepted).
  const AuditRun::UserInfo& info() const { return info_; }

  QLineEdit* groupNameEdit() const { return groupName_; }
  QLineEdit* resultNameEdit() const { return resultName_; }
  QRadioButton* brandButton() const { return brand_; }
  QRadioButton* assembledButton() const { return assembled_; }

 public slots:
  // The "확 인" button: closes with Accepted when the checks pass; otherwise
  // shows why and puts the focus where the input can be corrected.
  void confirm();

 private:
  QLineEdit* systemField(const QString& text, const char* id);

  ui::Prompter& prompter_;
  AuditRun::UserInfo info_;
  QLineEdit* groupName_ = nullptr;
  QLineEdit* resultName_ = nullptr;
  QRadioButton* brand_ = nullptr;
  QRadioButton* assembled_ = nullptr;
  QButtonGroup* kinds_ = nullptr;
  bool editableNames_ = false;
  QLineEdit* names_[4] = {};  // OS, PC model, computer, user
};
