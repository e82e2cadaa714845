#pragma once
// A horizontal bar gauge with its percentage as text. Progress always stays
// within MinValue..MaxValue; a maximum below the minimum is refused.

#include "platform/Component.h"
#include "platform/Placement.h"

#include <QWidget>
#include <cstdint>

class TGauge : public TPlaced<QWidget> {
public:
  explicit TGauge(TComponent* AOwner);

  int32_t MinValue() const { return FMinValue; }
  int32_t MaxValue() const { return FMaxValue; }
  int32_t Progress() const { return FProgress; }
  void SetMinValue(int32_t Value);
  // Raises Exception when Value is below MinValue.
  void SetMaxValue(int32_t Value);
  void SetProgress(int32_t Value);
  void AddProgress(int32_t Value) { SetProgress(static_cast<int32_t>(int64_t(FProgress) + Value)); }
  // Whole percent done, 0..100.
  int PercentDone() const;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int32_t FMinValue = 0;
  int32_t FMaxValue = 100;
  int32_t FProgress = 0;
};
