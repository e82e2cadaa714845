#include "platform/Gauges.h"

#include "platform/SysUtils.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(TComponent* AOwner) : QWidget(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {}

void TGauge::SetMinValue(int32_t Value) {
  if (Value > FMaxValue) throw Exception("The gauge's minimum cannot be above its maximum.");
  FMinValue = Value;
  SetProgress(FProgress);
  update();
}

void TGauge::SetMaxValue(int32_t Value) {
  if (Value < FMinValue) throw Exception("The gauge's maximum cannot be below its minimum.");
  FMaxValue = Value;
  SetProgress(FProgress);
  update();
}

void TGauge::SetProgress(int32_t Value) {
  const int32_t Clamped = std::clamp(Value, FMinValue, FMaxValue);
  if (Clamped == FProgress) return;
  FProgress = Clamped;
  update();
}

int TGauge::PercentDone() const {
  const int64_t Span = int64_t(FMaxValue) - FMinValue;
  if (Span == 0) return 0;
  return static_cast<int>((int64_t(FProgress) - FMinValue) * 100 / Span);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect();
  P.fillRect(R, Qt::white);
  const int64_t Span = int64_t(FMaxValue) - FMinValue;
  const int Filled = Span == 0 ? 0 : static_cast<int>((int64_t(FProgress) - FMinValue) * R.width() / Span);
  P.fillRect(QRect(0, 0, Filled, R.height()), Qt::black);
  const QString Text = QString::number(PercentDone()) + "%";
  // The text is inverted where the bar lies under it.
  P.setPen(Qt::black);
  P.setClipRect(QRect(Filled, 0, R.width() - Filled, R.height()));
  P.drawText(R, Qt::AlignCenter, Text);
  P.setPen(Qt::white);
  P.setClipRect(QRect(0, 0, Filled, R.height()));
  P.drawText(R, Qt::AlignCenter, Text);
}
