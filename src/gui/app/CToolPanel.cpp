/*
 * Builds the row of picture buttons and the banner from one table and passes their clicks on as
 * the panel's own signals, a button's number or a banner half. The panel does not act on a click
 * itself, nor does it move the selection; that is left to whoever receives the signals.
 */
#include "gui/app/CToolPanel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "gui/app/CToolButton.h"

namespace {

struct ButtonSpec {
  int id;
  const char* text;
  const char* picture;
};

// The order here is the order on screen and for the Tab key. Audit must stay first, because the
// constructor selects buttons_[0].
const ButtonSpec kButtons[5] = {
    {CToolPanel::kAudit, "점검", ":/pictures/audit.png"},
    {CToolPanel::kCollect, "취합", ":/pictures/collect.png"},
    {CToolPanel::kResult, "결과작성", ":/pictures/result.png"},
    {CToolPanel::kUpdate, "업데이트", ":/pictures/update.png"},
    {CToolPanel::kPrint, "인쇄", ":/pictures/print.png"},
};

}  // namespace

CBanner::CBanner(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("1021"));
  setPixmap(QPixmap(QStringLiteral(":/pictures/banner.png")));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Quorvanta4"));
}

void CBanner::mousePressEvent(QMouseEvent* event) {
  // buttons() holds all buttons now down, so a left press while another is held goes to the base
  // class too.
  if (event->buttons() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  // With a height of 64, y = 31 gives 0 and y = 32 gives 1.
  emit clicked(event->position().y() < height() / 2.0 ? 0 : 1);
  event->accept();
}

CToolPanel::CToolPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("144"));
  background_ = QPixmap(QStringLiteral(":/pictures/background.png"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(5, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < 5; ++i) {
    auto* button = new CToolButton(QString::fromUtf8(kButtons[i].text), this);
    // button() finds a button by reading this number back from its object name, so the name must
    // stay the plain decimal id.
    button->setObjectName(QString::number(kButtons[i].id));
    button->setPicture(QPixmap(QString::fromLatin1(kButtons[i].picture)));
    const int id = kButtons[i].id;
    connect(button, &QAbstractButton::clicked, this, [this, id] { emit buttonClicked(id); });
    layout->addWidget(button);
    buttons_[i] = button;
  }
  layout->addStretch(1);
  banner_ = new CBanner(this);
  layout->addWidget(banner_, 0, Qt::AlignRight | Qt::AlignTop);
  connect(banner_, &CBanner::clicked, this, &CToolPanel::bannerClicked);
  setFixedHeight(64);
  // The audit view is shown first.
  buttons_[0]->select();
  for (int i = 0; i + 1 < 5; ++i) setTabOrder(buttons_[i], buttons_[i + 1]);
}

// Returns nullptr for a number that no button has.
CToolButton* CToolPanel::button(int id) const {
  for (CToolButton* b : buttons_)
    if (b->objectName().toInt() == id) return b;
  return nullptr;
}

void CToolPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.isNull()) painter.drawTiledPixmap(rect(), background_);
}
