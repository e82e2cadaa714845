#pragma once
// An animated plasma: every 50 ms a new picture of the control's size is
// computed from two wave tables and a colour gradient, two phases move on so
// that the pattern flows, and the picture goes on the screen at once.

#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/FastDIB.h"

#include <array>
#include <cstdint>
#include <random>

class TPlasma : public TCustomControl {
public:
  static constexpr int TableSize = 1024;
  static constexpr int TableMask = TableSize - 1;
  static constexpr int FrameInterval = 50;  // ms

  // The owner must be a window: it becomes the control's parent at once.
  explicit TPlasma(TComponent* AOwner);
  ~TPlasma() override;

  bool Active() const { return FActive; }
  // Starts or stops the frames; also when the value does not change.
  void SetActive(bool Value);
  // Random phase steps (−5 … +4) instead of the steady 1 and 2.
  bool Jiggle = false;
  // Shows a running average of the frames instead of each frame.
  bool Smooth = false;
  // All three channels of a pixel from one gradient entry; when false, each
  // channel from an index of its own.
  bool Palette = true;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  // One tick of the animation: fits the frame to the control, then renders.
  void FrameTick();
  // Moves the phases on, computes the frame and draws it (or, with Smooth,
  // the running average) on the control at once.
  void RenderFrame();

  const std::array<int32_t, TableSize>& SinTable() const { return FSinTable; }
  const std::array<int32_t, TableSize>& CosTable() const { return FCosTable; }
  const std::array<TFColorA, TableSize>& ColorTable() const { return FColorTable; }
  const TFastDIB& FrameDIB() const { return FFrameDIB; }
  const TFastDIB& SmoothDIB() const { return FSmoothDIB; }
  int32_t Phase1() const { return FPhase1; }
  int32_t Phase2() const { return FPhase2; }
  const TTimer& FrameTimer() const { return FFrameTimer; }
  // The widest instructions frames are computed with: by default the widest
  // the processor has; narrower ones so that every way can be checked on one
  // machine.
  enum class TCode { Plain, Avx2, Avx512 };
  static void LimitCode(TCode Widest);
  // Plain code only, or (false) the widest again.
  static void PreferPlainCode(bool Value);

protected:
  void Paint(TCanvas& Canvas, const TRect& Dirty) override;
  void Resized() override;
  void ParentResized() override { FollowParent(); }

private:
  void FillTables();
  void MovePhases();
  // The frame, and with Smooth its running average.
  void ComputeFrame();
  void ComputeRows(int FirstRow, int RowCount);
  void FitFrameToControl();
  void FollowParent();

  bool FActive = false;
  TAlign FAlign = alNone;
  std::array<int32_t, TableSize> FSinTable{};
  std::array<int32_t, TableSize> FCosTable{};
  std::array<TFColorA, TableSize> FColorTable{};
  // Derived from the tables for reading a row's indexes in order: the sine
  // table twice over, and the colour table's green bytes backwards, twice.
  std::array<uint16_t, 2 * TableSize> FSinTwice{};
  std::array<uint8_t, 2 * TableSize> FGreenBackwardsTwice{};
  TFastDIB FFrameDIB;
  TFastDIB FSmoothDIB;
  int32_t FPhase1 = 0;
  int32_t FPhase2 = 0;
  TTimer FFrameTimer;
  std::minstd_rand FRandom;
  // Set by RenderFrame for its own repaint: the picture it drew. Any other
  // repaint (the window uncovered) shows the unsmoothed frame.
  const TFastDIB* FFramePicture = nullptr;
};
