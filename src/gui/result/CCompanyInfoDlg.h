// The company panel of the result view (dialog 131): the checking and
// confirming departments and names, the number of PCs and the memo. The
// rules (what "-" and "<BR>" mean, which names are required, the
// "#BASEINFO" row) are the core's CompanyInfo; the panel exchanges its
// members with the edit boxes.
#pragma once

#include <QGroupBox>

#include "result/CompanyInfo.h"

class QLineEdit;
class QPlainTextEdit;
class RstFile;

class CCompanyInfoDlg : public QGroupBox {
  Q_OBJECT

 public:
  explicit CCompanyInfoDlg(QWidget* parent = nullptr);

  // Takes the members from the result's "#BASEINFO" (the number of PCs when
  // it has no row) and shows them.
  void fillFrom(RstFile& rst);
  // Reads the boxes; false with the message of the first empty name, whose
  // box gets the focus.
  bool checkRequired(std::string& message);
  // The boxes as the core's particulars.
  CompanyInfo info() const;

  QLineEdit* box(CompanyInfo::Box which) const;
  QLineEdit* pcCountBox() const { return pcCount_; }
  QPlainTextEdit* memoBox() const { return memo_; }

 private:
  void showInfo(const CompanyInfo& info);

  QLineEdit* checkDept_ = nullptr;    // 1059
  QLineEdit* checkerName_ = nullptr;  // 1046
  QLineEdit* confirmDept_ = nullptr;  // 1073
  QLineEdit* confirmName_ = nullptr;  // 1072
  QLineEdit* pcCount_ = nullptr;      // 1063
  QPlainTextEdit* memo_ = nullptr;    // 1040
};
