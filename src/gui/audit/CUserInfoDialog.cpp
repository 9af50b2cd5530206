/*
 * Collects the details an audit is saved under and keeps them in info_, which supplies the start
 * texts and receives the input. Confirming copies the widgets into info_, runs
 * AuditRun::checkUserInfo() on it and accepts only when that succeeds; otherwise the message is
 * shown and the focus moves to the field at fault. As info_ is overwritten before the check, its
 * values count as confirmed only after acceptance. The four system fields share one fixed order
 * between the constructor and confirm().
 */
#include "gui/audit/CUserInfoDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include "core/AppUtil.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"

namespace {

// The group name holds at most as many bytes as the audit file allows, in
// the file's code page: longer input is not taken.
class Cp949LengthValidator : public QValidator {
 public:
  Cp949LengthValidator(size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  // The size is taken after conversion, not in characters: a Hangul syllable is one character but
  // two bytes in cp949, so a limit of 10 bytes would take five syllables and refuse a sixth.
  // Invalid makes the line edit reject the whole change, so a paste that is too long is not cut to
  // fit. Empty input is acceptable here and is left to the check in confirm().
  State validate(QString& input, int&) const override {
    return ui::fromQ(input).size() <= maxBytes_ ? Acceptable : Invalid;
  }

 private:
  size_t maxBytes_;
};

// "회사(그룹)명 :" names its edit box "회사(그룹)명".
QString nameOfLabel(const QString& label) {
  QString name = label;
  // Cuts the space and the colon; a label without that ending is returned unchanged.
  if (name.endsWith(QStringLiteral(" :"))) name.chop(2);
  return name;
}

}  // namespace

CUserInfoDialog::CUserInfoDialog(ui::Prompter& prompter, AuditRun::UserInfo initial, QWidget* parent,
                                 bool editableNames)
    : QDialog(parent), prompter_(prompter), info_(std::move(initial)), editableNames_(editableNames) {
  setObjectName(QStringLiteral("135"));
  setWindowTitle(QStringLiteral("사용자 정보를 입력하세요."));
  setModal(true);

  auto* system = new QGroupBox(this);
  auto* systemForm = new QFormLayout(system);
  systemForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  struct Shown {
    const char* label;
    const char* id;
    const std::string* value;
  };
  // The order here is the order of names_, and confirm() writes the fields back by the same index.
  // Moving a row here without moving it there would store a text in the wrong field.
  const Shown shown[4] = {{"OS 명 :", "1015", &info_.osText},
                          {"PC 기종 :", "1013", &info_.pcModel},
                          {"컴퓨터명 :", "1011", &info_.computerName},
                          {"사용자명 :", "1012", &info_.userName}};
  QList<QWidget*> order;
  for (const Shown& s : shown) {
    const QString label = QString::fromUtf8(s.label);
    QLineEdit* edit = systemField(ui::toQ(*s.value), s.id);
    // The distance from the array's start is the row's index, so the computer name lands in
    // names_[2].
    names_[&s - shown] = edit;
    edit->setAccessibleName(nameOfLabel(label));
    auto* caption = new QLabel(label, system);
    caption->setBuddy(edit);
    systemForm->addRow(caption, edit);
    order.push_back(edit);
  }

  auto* entry = new QGroupBox(this);
  auto* entryForm = new QFormLayout(entry);
  entryForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  groupName_ = new QLineEdit(entry);
  groupName_->setObjectName(QStringLiteral("1009"));
  groupName_->setValidator(new Cp949LengthValidator(AuditRun::kMaxGroupNameBytes, groupName_));
  groupName_->setAccessibleName(QStringLiteral("회사(그룹)명"));
  auto* groupLabel = new QLabel(QStringLiteral("회사(그룹)명 :"), entry);
  groupLabel->setBuddy(groupName_);
  entryForm->addRow(groupLabel, groupName_);

  brand_ = new QRadioButton(QStringLiteral("브랜드 PC"), entry);
  brand_->setObjectName(QStringLiteral("1016"));
  assembled_ = new QRadioButton(QStringLiteral("조립 PC"), entry);
  assembled_->setObjectName(QStringLiteral("1017"));
  kinds_ = new QButtonGroup(this);
  // The ids become info_.pcKind. Neither button is checked at the start, so checkedId() gives -1
  // until the user picks one.
  kinds_->addButton(brand_, 0);
  kinds_->addButton(assembled_, 1);
  auto* kindRow = new QHBoxLayout;
  kindRow->addWidget(brand_);
  kindRow->addWidget(assembled_);
  kindRow->addStretch(1);
  auto* kindLabel = new QLabel(QStringLiteral("PC 종류 :"), entry);
  kindLabel->setBuddy(brand_);
  entryForm->addRow(kindLabel, kindRow);

  // Holds the name without its extension; ".ipt" is only a label beside the box.
  resultName_ = new QLineEdit(ui::toQ(info_.resultName), entry);
  resultName_->setObjectName(QStringLiteral("1014"));
  resultName_->setAccessibleName(QStringLiteral("결과파일명"));
  auto* resultRow = new QHBoxLayout;
  resultRow->addWidget(resultName_, 1);
  resultRow->addWidget(new QLabel(QStringLiteral(".ipt"), entry));
  auto* resultLabel = new QLabel(QStringLiteral("결과파일명 :"), entry);
  resultLabel->setBuddy(resultName_);
  entryForm->addRow(resultLabel, resultRow);

  auto* ok = new QPushButton(QStringLiteral("확 인"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("취 소"), this);
  cancel->setObjectName(QStringLiteral("2"));
  // Goes to confirm() rather than accept(), so the button cannot close the dialog past the checks.
  connect(ok, &QPushButton::clicked, this, &CUserInfoDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(system);
  layout->addWidget(entry);
  layout->addLayout(buttons);

  order << groupName_ << brand_ << assembled_ << resultName_ << ok << cancel;
  // Links each widget to its successor; the bound i + 1 < size stops before the last, which has
  // none.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  setMinimumWidth(340);
  // The system fields come first in the tab order, so the focus is put on the first box that needs
  // input.
  groupName_->setFocus();
}

QLineEdit* CUserInfoDialog::systemField(const QString& text, const char* id) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(QString::fromLatin1(id));
  edit->setReadOnly(!editableNames_);
  // A new line edit has its cursor at the end of the text; moving it to 0 shows the beginning of a
  // long value.
  edit->setCursorPosition(0);
  return edit;
}

// Can run several times, once for each press of the button, and each run starts from what the
// previous one left in info_. The default-name test has to come before the loop, which overwrites
// the old computer name it compares with.
void CUserInfoDialog::confirm() {
  if (editableNames_) {
    // A result name still made of the old computer name follows the new one.
    const bool defaultName = info_.resultName == info_.computerName + "_" + info_.today &&
                             ui::fromQ(resultName_->text()) == info_.resultName;
    std::string* fields[4] = {&info_.osText, &info_.pcModel, &info_.computerName, &info_.userName};
    for (int i = 0; i < 4; ++i)
      *fields[i] = AppUtil::dashed(AppUtil::flattenLineBreaks(ui::fromQ(names_[i]->text())));
    // If the computer name is corrected from PC1 to PC2, an untouched PC1_<today> becomes
    // PC2_<today>, while a name typed by the user stays. The edit is changed first because
    // info_.resultName is read from it below.
    if (defaultName) resultName_->setText(ui::toQ(info_.computerName + "_" + info_.today));
  }
  info_.groupName = ui::fromQ(groupName_->text());
  // Is -1 when no kind is chosen.
  info_.pcKind = kinds_->checkedId();
  info_.resultName = ui::fromQ(resultName_->text());
  std::string message;
  AuditRun::Field focus = AuditRun::Field::kNone;
  if (AuditRun::checkUserInfo(info_, message, focus)) {
    accept();
    return;
  }
  prompter_.inform(this, ui::toQ(message));
  // The message has been closed by now, so the focus set here stays on the field to correct.
  switch (focus) {
    case AuditRun::Field::kGroupName:
      groupName_->setFocus();
      break;
    case AuditRun::Field::kPcKind:
      brand_->setFocus();
      break;
    case AuditRun::Field::kResultName:
      // Shows the name as info_ holds it after the check, so box and stored value agree before the
      // next attempt.
      resultName_->setText(ui::toQ(info_.resultName));
      resultName_->setFocus();
      break;
    case AuditRun::Field::kNone:
      break;
  }
}
