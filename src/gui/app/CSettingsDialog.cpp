/*
 * Shows the two audit settings as check boxes and hands them back to the program context on
 * saving. The boxes are filled once, in the constructor, from values just reloaded; until save
 * runs, ticking them changes nothing in the context.
 */
#include "gui/app/CSettingsDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ProgramContext.h"

CSettingsDialog::CSettingsDialog(ProgramContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  // The file's values as they are now, also when they were changed by hand.
  context_.reloadSettings();
  // The object names are numbers in text form, by which the widgets can be found with findChild.
  setObjectName(QStringLiteral("136"));
  setWindowTitle(QStringLiteral("환경설정"));
  auto* group = new QGroupBox(QStringLiteral("환경설정"), this);
  detailSearch_ = new QCheckBox(QStringLiteral("정밀 점검"), group);
  detailSearch_->setObjectName(QStringLiteral("1013"));
  detailSearch_->setChecked(context_.detailSearch);
  endClose_ = new QCheckBox(QStringLiteral("점검 완료 후 종료하기"), group);
  endClose_->setObjectName(QStringLiteral("1012"));
  endClose_->setChecked(context_.endClose);
  auto* boxes = new QVBoxLayout(group);
  boxes->addWidget(detailSearch_);
  boxes->addWidget(endClose_);

  auto* save = new QPushButton(QStringLiteral("저 장"), this);
  save->setObjectName(QStringLiteral("1"));
  save->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("취 소"), this);
  cancel->setObjectName(QStringLiteral("2"));
  connect(save, &QPushButton::clicked, this, &CSettingsDialog::save);
  // Cancelling writes nothing, yet the values reloaded by the constructor stay in context_.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // Each call only places its second widget after its first, so the pairs must form a chain: both
  // boxes, then save, then cancel.
  setTabOrder(detailSearch_, endClose_);
  setTabOrder(endClose_, save);
  setTabOrder(save, cancel);
  setMinimumWidth(260);
}

void CSettingsDialog::save() {
  // Both settings are passed together, even when only one box was changed.
  context_.saveSettings(detailSearch_->isChecked(), endClose_->isChecked());
  accept();
}
