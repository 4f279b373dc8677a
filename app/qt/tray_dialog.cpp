#include "app/qt/tray_dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>

#include "app/qt/skin.h"
#include "tray/tray_strings.h"

namespace zel::qt {

namespace {

using D = CZelvaneSysTrayDlg;

// The template's places in dialog units (x, y, w, h).
struct Place {
  int id, x, y, w, h;
};
constexpr Place kPlaces[] = {
    {D::kPerformTrim, 99, 31, 50, 14}, {D::kCancelTrim, 162, 31, 50, 14}, {D::kPostpone, 162, 7, 50, 14},
    {D::kHoursUp, 142, 7, 11, 9},      {D::kHoursDown, 142, 16, 11, 8},   {D::kHoursValue, 7, 7, 65, 18},
    {D::kHoursLabel, 75, 7, 65, 18},
};

}  // namespace

TrayDialog::TrayDialog(CZelvaneSysTrayDlg& dialog, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      dialog_(dialog) {
  setWindowTitle(QString::fromUtf8(kTrayDialogCaption));
  setFixedSize(kWidth, kHeight);
  for (const Place& p : kPlaces) {
    Control& c = dialog_.Model().Item(p.id);
    c.rect = {p.x * kUnitPixels, p.y * kUnitPixels, p.w * kUnitPixels, p.h * kUnitPixels};
  }
  // The hours value stands out; the label beside it reads as its unit.
  dialog_.Model().Item(D::kHoursValue).font = {std::string(), 14, true};
  controls_ = new ModelWidget(
      dialog_.Model(), [this](int id) { Click(id); }, this,
      {{D::kHoursUp, Glyph::Up}, {D::kHoursDown, Glyph::Down}});
  controls_->setGeometry(0, 0, kWidth, kHeight);
  timer_.setSingleShot(true);
  timer_.setInterval(static_cast<int>(D::kTimerPeriodMs));
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    dialog_.OnTimer(D::kTimerId);
    AfterCommand();
  });
}

void TrayDialog::StartTimer() {
  if (dialog_.TimerRunning()) timer_.start();
}

void TrayDialog::Click(int id) {
  dialog_.OnCommand(id);
  AfterCommand();
}

void TrayDialog::AfterCommand() {
  if (!dialog_.TimerRunning()) timer_.stop();
  Sync();
  if (dialog_.Ended() != D::Outcome::Open) hide();
}

void TrayDialog::RunModal() {
  if (dialog_.Minimized())
    showMinimized();
  else
    show();
  StartTimer();
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (dialog_.Ended() != D::Outcome::Open || !isVisible()) loop.quit();
  });
  check.start(20);
  loop.exec();
  timer_.stop();
}

void TrayDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, kFrameTop);
  g.setColorAt(1, kFrameBottom);
  p.fillRect(rect(), g);
  // The hours panel behind the value, its label and the up and down buttons.
  p.setPen(QPen(kPanelEdge, 1));
  p.setBrush(kPanel);
  p.drawRoundedRect(QRectF(8.5, 8.5, 302, 42), 6, 6);
}

void TrayDialog::keyPressEvent(QKeyEvent* e) {
  // Escape is the dialog's Cancel command: it ends without a change.
  if (e->key() == Qt::Key_Escape) {
    Click(IDCANCEL);
    return;
  }
  QWidget::keyPressEvent(e);
}

void TrayDialog::closeEvent(QCloseEvent* e) {
  if (dialog_.Ended() == D::Outcome::Open) {
    dialog_.OnCommand(IDCANCEL);
    timer_.stop();
  }
  e->accept();
}

void QtTrayHost::RunModal(CZelvaneSysTrayDlg& dialog) {
  TrayDialog window(dialog);
  shell_.SetOwner(&window);
  window.RunModal();
  shell_.SetOwner(nullptr);
}

}  // namespace zel::qt
