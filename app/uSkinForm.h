#pragma once
// The base of the skinned windows: no border, the size of its picture, the
// shape of its picture less the picture's top-left colour, and dragged by
// its own surface (the picture and the windowless controls on it).
// Used without a mouse: Tab and Shift+Tab go round its controls, the
// buttons in the order the skin places them (top to bottom, then left to
// right), and Escape presses its Cancel button, if it has one.

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "payload/InstallerIni.h"

#include <string>

class TIniFile;
class TMyButton;
class TMyScroller;

class TSkinForm : public TForm {
public:
  // Builds the base design; a derived window adds its own components and
  // then calls FinishCreate, at whose end the window is shaped.
  explicit TSkinForm(TComponent* AOwner);

  TImage* imgBack;

  // Sizes the window to imgBack's picture and gives it the picture's shape.
  // May be called any number of times; it always works from the current
  // picture. Without a picture (the skin could not be loaded) the window
  // keeps its design size as a plain rectangle, so it can still be seen
  // and used.
  void ApplyShape();
  // The bitmap's pixels less those of its top-left colour; converts the
  // bitmap to 24 bits in place.
  static TRegion CreateShapeRegion(TBitmap::TStore& Bitmap);

protected:
  void AfterCreate() override;

  // Design pieces the skinned windows share: a 106 x 53 button with the
  // olive highlight, and the scrolling line at the bottom in navy.
  TMyButton* CreateSkinButton(const char* Name, const char* Caption, int Left, int Top, TNotifyEvent OnClick);
  TMyScroller* CreateScrollingText(const std::string& Line);
  // Every button of the window in Times New Roman, 18 points.
  void SetButtonFonts();
  // A copy of Face on every button of the window.
  void SetButtonFaces(const TBitmap& Face);
  // The position the skin section gives.
  static void PlaceButton(TMyButton* Button, const TIniFile& Ini, const InstallerIni::TButtonPlace& Place);
  // Dresses a window in the main window's skin: its picture (shared), and
  // its button face on every button. False when the main window has no
  // picture: this window then keeps its design layout, unskinned.
  bool CopySkin(const TImage& Picture, const TBitmap& Face);
  // The button Escape presses, with the click's own checks (a disabled
  // button stays unpressed).
  void SetCancelButton(TMyButton* Button) { FCancelButton = Button; }
  TMyButton* CancelButton() const { return FCancelButton; }

  // A picture larger than the screen (a skin may be 4096 pixels a side)
  // would put a centred window's buttons off it: the buttons are kept on
  // the screen, and with them every way to use or quit the installer.
  TRect KeptOnScreen() const override;

  bool KeyDown(TKey Key, TShiftState Shift) override;
  void DoShow() override;

private:
  // Tab visits the buttons where the skin put them, after the window's
  // other controls (the chooser's tree).
  void OrderButtonsForTab();

  TMyButton* FCancelButton = nullptr;
};
