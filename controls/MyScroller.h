#pragma once
// Scrolling text: moves the text of its lines across its rectangle, one
// pixel a timer tick, in one of four directions, and starts again from the
// entry edge once the text has left. The text is drawn twice, a highlight
// copy and the face copy one pixel right of and below it. The control is
// windowless: it draws on its parent, and presses on it belong to the
// parent's surface (a skinned window is dragged by it).

#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TScrollDirection : uint8_t { sdBottomToTop, sdTopToBottom, sdLeftToRight, sdRightToLeft };

using TTextScrolledEvent = std::function<void(TComponent* Sender, bool& InitialPosition)>;

class TMyScroller : public TCustomControl {
public:
  // The control's parent window is its owner when the owner is a window.
  explicit TMyScroller(TComponent* AOwner);
  ~TMyScroller() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  TScrollDirection ScrollDirection() const { return FScrollDirection; }
  void SetScrollDirection(TScrollDirection Value);
  // The text, one entry a line. Writing copies the lines.
  const std::vector<std::string>& Strings() const { return FLines; }
  void SetStrings(const std::vector<std::string>& Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // Shows with the next repaint; writing it does not repaint.
  TColor HightLightColor() const { return FHightLightColor; }
  void SetHightLightColor(TColor Value);
  // Background of the opaque mode.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  // The face copy's colour (the colour of the classic font object).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);

  TTextScrolledEvent OnTextScrolled;

  // Where the text's rectangle stands, relative to the control's top-left.
  int TextX() const { return FTextX; }
  int TextY() const { return FTextY; }
  const TTimer& ScrollTimer() const { return FScrollTimer; }

  // The text back to its entry edge, or to the home position (0, 0) when
  // InitialPosition is true.
  void ResetTextPosition(bool InitialPosition);
  // The text's extent as R = (1, 1, text width, text height): measured with
  // word wrapping at the control's width when there are several lines.
  TRect MeasureText();
  // With AutoSize, one pixel wider and taller than the text (room for the
  // offset copy); a right-justified control keeps its right edge.
  virtual void FitToText();
  // One timer tick: one pixel on, or back to the entry edge once the text
  // has left.
  void ScrollStep();

  void Loaded() override;
  // A control whose text is its name follows a rename.
  void SetName(const std::string& Value) override;
  // The lines travel in the design data as the binary value "Strings".
  void DefineProperties(TFiler& Filer) override;

protected:
  void Paint(TCanvas& Canvas, const TRect& Dirty) override;
  void FontChanged() override;
  void EnabledChanged() override;

private:
  void ApplyActive();
  void StringsChanged();
  void TextLayoutChanged();
  std::string Text() const;
  const TLayer& TextPixmap();
  TRect TextArea();

  bool FAutoSize = false;
  std::vector<std::string> FLines;
  bool FActive = false;
  uint32_t FInterval = 25;
  TAlignment FAlignment = taLeftJustify;
  TScrollDirection FScrollDirection = sdRightToLeft;
  bool FTransparent = false;
  TTimer FScrollTimer;
  TColor FHightLightColor = clBlack;
  TColor FColor = clBtnFace;
  TColor FFontColor = clWindowText;
  int FTextX = 0;
  int FTextY = 0;

  // Measuring and drawing text costs far more than one tick may at 5 ms;
  // both are kept until the text, the font or the size change.
  bool FExtentValid = false;
  TSize FExtentFor;  // the size the extent was measured at
  TRect FExtent;
  bool FPixmapValid = false;
  TSize FPixmapFor;
  TLayer FTextPixmap;
  TPoint FPixmapOrigin;  // pixmap's top-left relative to (TextX, TextY)
};
