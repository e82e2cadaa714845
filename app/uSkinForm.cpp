#include "app/uSkinForm.h"

#include "controls/MyButton.h"
#include "controls/MyScroller.h"
#include "platform/Graphics.h"
#include "platform/IniFiles.h"

#include <algorithm>
#include <vector>

TSkinForm::TSkinForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetDragBySurface(true);
  SetCaption("SkinForm");
  SetClientSize(434, 348);
  SetColor(clBtnFace);
  SetFont(ClassicFont(11));

  imgBack = new TImage(this, this);
  imgBack->SetName("imgBack");
  imgBack->SetBounds(0, 0, 434, 348);
  imgBack->SetAlign(alClient);
  imgBack->SetKeyed(true);
  // The window's face; a screen reader names it rather than say nothing.
  imgBack->SetAccessibleName("Background picture");
}

void TSkinForm::AfterCreate() {
  ApplyShape();
  OrderButtonsForTab();
}

void TSkinForm::OrderButtonsForTab() {
  std::vector<TMyButton*> Buttons;
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) Buttons.push_back(Button);
  std::stable_sort(Buttons.begin(), Buttons.end(), [](const TMyButton* A, const TMyButton* B) {
    return A->Top() != B->Top() ? A->Top() < B->Top() : A->Left() < B->Left();
  });
  for (size_t I = 1; I < Buttons.size(); ++I) SetTabOrder(Buttons[I - 1], Buttons[I]);
}

TRect TSkinForm::KeptOnScreen() const {
  TRect Buttons;
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C); Button && Button->VisibleInWindow())
      Buttons = Buttons.United(Button->BoundsRect());
  return Buttons.IsEmpty() ? TForm::KeptOnScreen() : Buttons;
}

void TSkinForm::DoShow() {
  // No button takes the focus before Tab gives it, so none wears the focus
  // mark (or answers Enter) before the keyboard is used. A control that is
  // no button (the chooser's tree) takes it as it always did; else the
  // window itself holds it.
  FocusFirstControl([](const TComponent* C) { return dynamic_cast<const TMyButton*>(C) != nullptr; });
  TForm::DoShow();
}

bool TSkinForm::KeyDown(TKey Key, TShiftState Shift) {
  if (Key == vkEscape && Shift == 0 && FCancelButton) {
    FCancelButton->Click();
    return true;
  }
  return TForm::KeyDown(Key, Shift);
}

TMyButton* TSkinForm::CreateSkinButton(const char* Name, const char* Caption, int Left, int Top,
                                       TNotifyEvent OnClick) {
  auto* Button = new TMyButton(this);
  Button->SetName(Name);
  Button->SetBounds(Left, Top, 106, 53);
  Button->SetCaption(Caption);
  Button->SetHighlightColor(clOlive);
  Button->OnClick = std::move(OnClick);
  return Button;
}

TMyScroller* TSkinForm::CreateScrollingText(const std::string& Line) {
  auto* Scroller = new TMyScroller(this);
  Scroller->SetName("ScrollingText");
  Scroller->SetBounds(8, 200, 298, 30);
  Scroller->SetActive(true);
  Scroller->SetInterval(5);
  Scroller->SetTransparent(true);
  TFont Font;
  Font.Families = {"Times New Roman"};
  Font.PixelSize = 19;
  Font.Bold = true;
  Font.Italic = true;
  Scroller->SetFont(Font);
  Scroller->SetFontColor(clNavy);
  Scroller->SetStrings({Line});
  return Scroller;
}

void TSkinForm::SetButtonFonts() {
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) {
      TFont Font;
      Font.Families = {"Times New Roman"};
      Font.PointSize = 18;
      Button->SetFont(Font);
    }
}

void TSkinForm::SetButtonFaces(const TBitmap& Face) {
  for (TComponent* C : Components())
    if (auto* Button = dynamic_cast<TMyButton*>(C)) Button->SetBitmap(Face.Copy());
}

void TSkinForm::PlaceButton(TMyButton* Button, const TIniFile& Ini, const InstallerIni::TButtonPlace& Place) {
  Button->SetTop(Ini.ReadInteger(Place.Top, 0));
  Button->SetLeft(Ini.ReadInteger(Place.Left, 0));
}

bool TSkinForm::CopySkin(const TImage& Picture, const TBitmap& Face) {
  SetButtonFaces(Face);
  // Shared, not copied: nothing draws into a skin, and a skin may be 4096
  // pixels a side (48 MiB a copy, 64 MiB more for the screen's copy).
  imgBack->SharePicture(Picture);
  return !Picture.Picture().Empty();
}

TRegion TSkinForm::CreateShapeRegion(TBitmap::TStore& Bitmap) { return CreateKeyColourRegion(Bitmap); }

void TSkinForm::ApplyShape() {
  TBitmap Bitmap = imgBack->Picture();
  if (Bitmap.Empty()) {
    // Sized and shaped after no picture the window would vanish, and with
    // it every way to use or quit the installer.
    ClearShape();
    return;
  }
  const bool Converted = ConvertTo24Bit(Bitmap);
  const TRegion Shape = CreateShapeRegion(Bitmap);
  // The picture stays the 24-bit bitmap the shape was built from.
  if (Converted) imgBack->SetPicture(Bitmap);
  SetClientSize(Bitmap.Width(), Bitmap.Height());
  // A hidden window gets its resize event only when shown; the picture
  // follows now.
  if (imgBack->Align() == alClient) imgBack->SetBounds(ClientRect());
  SetShape(Shape, Bitmap.Size());
  Invalidate();
}
