/*
 * Builds the group box of company particulars and copies text between its edit boxes and a
 * CompanyInfo. Loading runs from the result through CompanyInfo into showInfo; reading runs the
 * other way through info(). The required-name check joins both directions: it reads the boxes,
 * lets CompanyInfo judge and adjust the copy, then shows that copy again. The panel keeps no
 * values besides the widgets' own text.
 */
#include "gui/result/CCompanyInfoDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "gui/app/QtText.h"
#include "result/RstFile.h"

namespace {

// CR LF in the core's memo, plain line feeds in the box.
QString memoToBox(const std::string& memo) {
  QString text = ui::toQ(memo);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// Existing CR LF pairs are first reduced to LF, so the second replacement cannot double the CR:
// "a\r\nb" becomes "a\nb" and then "a\r\nb" again, where a single pass would give "a\r\r\nb".
std::string memoFromBox(const QString& text) {
  QString memo = text;
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  memo.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return ui::fromQ(memo);
}

}  // namespace

CCompanyInfoDlg::CCompanyInfoDlg(QWidget* parent) : QGroupBox(QStringLiteral("업체 정보"), parent) {
  setObjectName(QStringLiteral("131"));
  auto line = [this](const char* id, const char* label) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(id));
    // The accessible name is the visible label without its " :", so "점검자 :" is announced as "점검자".
    edit->setAccessibleName(QString::fromUtf8(label).remove(QStringLiteral(" :")));
    return edit;
  };
  checkDept_ = line("1059", "점검부서 :");
  checkerName_ = line("1046", "점검자 :");
  confirmDept_ = line("1073", "확인부서 :");
  confirmName_ = line("1072", "확인자명 :");
  pcCount_ = line("1063", "PC 수량 :");
  // The count cannot be typed. A validator does not filter setText, so showInfo displays whatever
  // text the result gives.
  pcCount_->setReadOnly(true);
  pcCount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("1040"));
  memo_->setAccessibleName(QStringLiteral("기타메모"));
  // Tab moves on to the next widget; otherwise it would put a tab character into the memo and hold
  // keyboard users in the box.
  memo_->setTabChangesFocus(true);
  memo_->setFixedHeight(48);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 14, 10, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label("점검부서 :", checkDept_), 0, 0);
  grid->addWidget(checkDept_, 0, 1);
  grid->addWidget(label("점검자 :", checkerName_), 0, 2);
  grid->addWidget(checkerName_, 0, 3);
  grid->addWidget(label("확인부서 :", confirmDept_), 0, 4);
  grid->addWidget(confirmDept_, 0, 5);
  grid->addWidget(label("확인자명 :", confirmName_), 0, 6);
  grid->addWidget(confirmName_, 0, 7);
  grid->addWidget(label("PC 수량 :", pcCount_), 1, 0, Qt::AlignTop);
  grid->addWidget(pcCount_, 1, 1, Qt::AlignTop);
  grid->addWidget(label("기타메모 :", memo_), 1, 2, Qt::AlignTop);
  grid->addWidget(memo_, 1, 3, 1, 5);
  // Labels sit in the even columns and boxes in the odd ones; only the box columns share spare
  // width. The memo spans columns 3 to 7.
  for (int c : {1, 3, 5, 7}) grid->setColumnStretch(c, 1);
  setTabOrder(checkDept_, checkerName_);
  setTabOrder(checkerName_, confirmDept_);
  setTabOrder(confirmDept_, confirmName_);
  setTabOrder(confirmName_, pcCount_);
  setTabOrder(pcCount_, memo_);
}

// Null for a value without a line edit, such as kNoBox, so callers must test the result.
QLineEdit* CCompanyInfoDlg::box(CompanyInfo::Box which) const {
  switch (which) {
    case CompanyInfo::kCheckDeptBox:
      return checkDept_;
    case CompanyInfo::kCheckerBox:
      return checkerName_;
    case CompanyInfo::kConfirmDeptBox:
      return confirmDept_;
    case CompanyInfo::kConfirmerBox:
      return confirmName_;
    default:
      return nullptr;
  }
}

// Overwrites every box, so text typed but not yet read through info() is lost.
void CCompanyInfoDlg::showInfo(const CompanyInfo& info) {
  checkDept_->setText(ui::toQ(info.checkDept));
  checkerName_->setText(ui::toQ(info.checkerName));
  confirmDept_->setText(ui::toQ(info.confirmDept));
  confirmName_->setText(ui::toQ(info.confirmName));
  pcCount_->setText(ui::toQ(info.pcCount));
  memo_->setPlainText(memoToBox(info.memo));
}

void CCompanyInfoDlg::fillFrom(RstFile& rst) {
  CompanyInfo info;
  info.fillFromResult(rst);
  showInfo(info);
}

CompanyInfo CCompanyInfoDlg::info() const {
  CompanyInfo info;
  info.checkDept = ui::fromQ(checkDept_->text());
  info.checkerName = ui::fromQ(checkerName_->text());
  info.confirmDept = ui::fromQ(confirmDept_->text());
  info.confirmName = ui::fromQ(confirmName_->text());
  info.pcCount = ui::fromQ(pcCount_->text());
  info.memo = memoFromBox(memo_->toPlainText());
  return info;
}

// The check works on a copy of the boxes and may change it, which is why the copy is shown again
// even when a name is missing.
bool CCompanyInfoDlg::checkRequired(std::string& message) {
  CompanyInfo current = info();
  CompanyInfo::Box focus = CompanyInfo::kNoBox;
  const bool complete = current.checkRequired(message, focus);
  showInfo(current);  // the trimmed names back in their boxes
  if (!complete)
    if (QLineEdit* edit = box(focus)) edit->setFocus(Qt::OtherFocusReason);
  return complete;
}
