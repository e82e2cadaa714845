#pragma once
// The installer's push button: drawn entirely from one face bitmap, sized
// and shaped by it (the bitmap's top-left colour is cut out of the button,
// and presses there reach the window behind), with its caption drawn twice
// for a raised look, standing one pixel down and right while pressed.
// Tab reaches it (a click does not take the focus from where it is); while
// it has the focus a dotted outline inside the face shows it, and Enter or
// Space press it as the left mouse button does.

#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <string>

class TMyButton : public TCustomControl {
public:
  // The button's parent window is its owner when the owner is a window.
  explicit TMyButton(TComponent* AOwner);
  ~TMyButton() override;

  // The face. Writing copies the picture; a non-empty one gives the button
  // its size and shape. The button keeps it converted to 24 bits.
  const TBitmap& Bitmap() const { return FBitmap; }
  void SetBitmap(const TBitmap& Value);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);

  TColor HighlightColor() const { return FHighlightColor; }
  void SetHighlightColor(TColor Value);

  // The caption's face colour (the colour of the classic font object); the
  // typeface itself is the control's font.
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor Value);
  TColor TextColor() const { return FTextColor; }

  TNotifyEvent OnClick;
  // Raises OnClick as a finished press does, if the button can be pressed
  // at all (enabled and shown); the window's Escape goes through here.
  void Click();

  // The outline of a face: its pixels less those of its top-left colour.
  void ApplyShape(TBitmap& ABitmap);
  static TRegion CreateShapeRegion(const TBitmap& ABitmap);

  // The face bitmap travels in the design data as a 24-bit BMP file image.
  void DefineProperties(TFiler& Filer) override;

protected:
  virtual void MoveUpLeft();
  virtual void MoveDownRight();

  void Paint(TCanvas& Canvas, const TRect& Dirty) override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, TPoint At) override;
  bool MouseUp(TMouseButton Button, TShiftState Shift, TPoint At) override;
  bool KeyDown(TKey Key, TShiftState Shift, bool AutoRepeat) override;
  bool KeyUp(TKey Key, TShiftState Shift, bool AutoRepeat) override;
  void DoEnter() override;
  void DoExit() override;
  void FontChanged() override;
  void EnabledChanged() override;
  void Hidden() override;
  std::string AccessibleName() const override { return FCaption; }
  void AccessiblePress() override { Click(); }

private:
  void BitmapChanged();
  void ButtonFontChanged();
  void Press();
  void Unpress();
  bool OverButton(TPoint Pos) const;
  // Runs OnClick; false when the handler destroyed the button.
  bool RaiseClick();
  void DrawFocusMark(TCanvas& Canvas) const;

  TBitmap FBitmap;
  TScaledPixmap FFace;
  std::string FCaption;
  TColor FHighlightColor = clBlack;
  TColor FFontColor = clWindowText;
  TColor FTextColor = clBlack;
  // Down one pixel while any mouse button is held on the button.
  bool FPressed = false;
  // A left press (not the second press of a double click) arms the click.
  bool FClickArmed = false;
  // The key (Enter or Space) whose release clicks; vkOther while none is
  // held.
  TKey FClickKey = vkOther;
};
