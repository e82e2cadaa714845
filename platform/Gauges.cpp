/*
 * Draws a bar gauge and reports it to assistive tools. The range setters put progress back through
 * SetProgress, which keeps it within the range, and both painting and the accessible object read
 * the resulting fields. The first gauge constructed registers the accessibility factory for the
 * whole process.
 */
#include "platform/Gauges.h"

#include "platform/SysUtils.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace {

// What a screen reader meets: a progress bar with its value, its range and
// its percentage as text.
class TGaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit TGaugeAccessible(TGauge* Gauge) : QAccessibleWidget(Gauge, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType Kind) override {
    // The cast comes before the conversion to void*, because the value interface is the second
    // base and lies at another address than the object's start.
    if (Kind == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(Kind);
  }
  QString text(QAccessible::Text Kind) const override {
    if (Kind == QAccessible::Value) return QString::number(Gauge()->PercentDone()) + "%";
    return QAccessibleWidget::text(Kind);
  }
  QVariant currentValue() const override { return Gauge()->Progress(); }
  // The run sets the gauge; an assistive tool only reads it.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Gauge()->MaxValue(); }
  QVariant minimumValue() const override { return Gauge()->MinValue(); }
  QVariant minimumStepSize() const override { return 1; }

private:
  TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessible(const QString&, QObject* Object) {
  if (auto* Gauge = dynamic_cast<TGauge*>(Object)) return new TGaugeAccessible(Gauge);
  // Null lets Qt go on to its other factories for objects that are not gauges.
  return nullptr;
}

}  // namespace

TGauge::TGauge(TComponent* AOwner) : TPlaced<QWidget>(AOwner, dynamic_cast<QWidget*>(AOwner)) {
  static const bool AccessibleInstalled = (QAccessible::installFactory(GaugeAccessible), true);
  (void)AccessibleInstalled;
}

void TGauge::SetMinValue(int32_t Value) {
  // Thrown before anything changes. To move 0..100 to 200..300, set the maximum first.
  if (Value > FMaxValue) throw Exception("The gauge's minimum cannot be above its maximum.");
  FMinValue = Value;
  // Clamps the old progress to the new range. SetProgress returns early if it still fits, so the
  // repaint below is needed for the changed proportions.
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
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent Event(this, FProgress);
    QAccessible::updateAccessibility(&Event);
  }
  update();
}

int TGauge::PercentDone() const {
  // 64 bits, as the span of two int32_t limits, and the product with 100, can overflow 32.
  const int64_t Span = int64_t(FMaxValue) - FMinValue;
  if (Span == 0) return 0;
  // Rounds down: 2 of 0..3 gives 66, and 100 appears only at the maximum.
  return static_cast<int>((int64_t(FProgress) - FMinValue) * 100 / Span);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter P(this);
  const QRect R = rect();
  P.fillRect(R, Qt::white);
  const int64_t Span = int64_t(FMaxValue) - FMinValue;
  // Progress 37 of 0..100 on a 200 pixel wide gauge fills 74 pixels.
  const int Filled = Span == 0 ? 0 : static_cast<int>((int64_t(FProgress) - FMinValue) * R.width() / Span);
  P.fillRect(QRect(0, 0, Filled, R.height()), Qt::black);
  const QString Text = QString::number(PercentDone()) + "%";
  // The text is inverted where the bar lies under it.
  P.setPen(Qt::black);
  // The two clips meet at Filled, so a digit across the bar's edge is drawn part black, part
  // white.
  P.setClipRect(QRect(Filled, 0, R.width() - Filled, R.height()));
  P.drawText(R, Qt::AlignCenter, Text);
  P.setPen(Qt::white);
  P.setClipRect(QRect(0, 0, Filled, R.height()));
  P.drawText(R, Qt::AlignCenter, Text);
}
