/*
 * Builds two dialogs from one layout: each constructor sets its object name and title, composes
 * its text and leaves the widgets to layOut(). The program's dialog takes its name and version
 * from the loaded texts, the maker's has fixed wording.
 */
#include "gui/app/AboutDialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppUtil.h"
#include "gui/app/QtText.h"

namespace {

// A picture at the left, text at the right, "확인" below.
void layOut(QDialog* dialog, const QString& text) {
  auto* picture = new QLabel(dialog);
  picture->setPixmap(QPixmap(QStringLiteral(":/pictures/quorvanta.png")));
  picture->setAlignment(Qt::AlignTop);
  auto* label = new QLabel(text, dialog);
  // Plain text keeps a loaded string from being read as markup and lets the "\n" in the texts
  // break lines.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(picture);
  row->addWidget(label, 1);
  auto* ok = new QPushButton(QStringLiteral("확인"), dialog);
  ok->setObjectName(QStringLiteral("1"));
  // The default button, so Enter closes the dialog as a click does.
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(12);
  // The two rows were made without a parent; adding them here gives them to the dialog's layout,
  // which then owns them.
  layout->addLayout(row);
  layout->addLayout(buttons);
  dialog->setSizeGripEnabled(false);
}

}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("100"));
  // The name is loaded once and used for both the window title and the first line of the text.
  const QString title = ui::toQ(AppUtil::instance().loadText(57344));
  setWindowTitle(title + QStringLiteral(" 정보"));
  layOut(this, title + QStringLiteral("\n\n소프트웨어 설치 현황과 라이선스 점검 도구\n형식 버전 ") +
                   ui::toQ(AppUtil::instance().loadText(61447)));
}

CMakerDialog::CMakerDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("143"));
  setWindowTitle(QStringLiteral("Zelkora"));
  layOut(this, QStringLiteral("Zelkora\n\n기관과 기업이 보유한 소프트웨어의 설치 현황과\n"
                              "라이선스 보유 현황을 점검하는 도구를 만듭니다.\n\n"
                              "전자우편: support@zelkora.example"));
}
