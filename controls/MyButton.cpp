#include "controls/MyButton.h"

#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/DesignData.h"

#include <algorithm>
#include <map>

namespace {
// How far inside the face's outline the focus mark runs: clear of the rim
// the face draws along its edge.
constexpr int kFocusMarkInset = 4;

bool IsClickKey(TKey Key) { return Key == vkSpace || Key == vkReturn || Key == vkEnter; }
}  // namespace

TMyButton::TMyButton(TComponent* AOwner) : TCustomControl(AOwner) {
  // What a screen reader meets: a push button named by its caption, whose
  // press clicks it as the mouse does.
  SetAccessibleRole(arPushButton);
  SetBounds(Left(), Top(), 100, 100);
  // A mouse user's click leaves no focus mark behind.
  SetTabStop(true);
}

TMyButton::~TMyButton() { SetDestroying(); }

void TMyButton::SetBitmap(const TBitmap& Value) {
  FBitmap = Value;
  BitmapChanged();
}

void TMyButton::BitmapChanged() {
  if (!FBitmap.Empty()) {
    SetBounds(Left(), Top(), FBitmap.Width(), FBitmap.Height());
    ApplyShape(FBitmap);
    FFace.SetPicture(FBitmap, true);
  } else {
    // An empty picture keeps the size and shape the button had.
    FFace.SetPicture(TBitmap(), true);
  }
  Invalidate();
}

void TMyButton::SetCaption(const std::string& Value) {
  FCaption = Value;
  AccessibleNameChanged();
  Repaint();
}

void TMyButton::SetHighlightColor(TColor Value) {
  FHighlightColor = Value;
  Repaint();
}

void TMyButton::SetFontColor(TColor Value) {
  FFontColor = Value;
  ButtonFontChanged();
}

void TMyButton::ButtonFontChanged() {
  FTextColor = FFontColor;
  Repaint();
}

void TMyButton::FontChanged() { ButtonFontChanged(); }

// A button disabled while held never sees its release.
void TMyButton::EnabledChanged() {
  if (!Enabled()) Unpress();
}

void TMyButton::Hidden() { Unpress(); }

TRegion TMyButton::CreateShapeRegion(const TBitmap& ABitmap) {
  TBitmap Converted = ABitmap;
  return CreateKeyColourRegion(Converted);
}

void TMyButton::ApplyShape(TBitmap& ABitmap) {
  if (IsDestroying()) return;
  // Converted in place: the button keeps its face 24-bit.
  const TRegion Shape = CreateKeyColourRegion(ABitmap);
  SetShape(Shape, ABitmap.Size());
}

void TMyButton::Paint(TCanvas& Canvas, const TRect&) {
  if (FFace.IsNull() || FFace.Size().Width < Width() || FFace.Size().Height < Height())
    Canvas.FillRect(ClientRect(), clBtnFace);
  Canvas.Draw(0, 0, FFace);

  if (FCaption.empty()) return;
  // Centred on the bitmap, not on the button; C++ division truncates toward
  // zero, so a caption wider than the face starts as far left as it should.
  const int X = (FBitmap.Width() - Canvas.TextWidth(FCaption) + 1) / 2;
  const int Y = (FBitmap.Height() - Canvas.TextHeight() + 1) / 2;
  Canvas.TextOut(X, Y, FCaption, FHighlightColor);
  Canvas.TextOut(X - 1, Y - 1, FCaption, FTextColor);
  if (Focused()) DrawFocusMark(Canvas);
}

void TMyButton::DrawFocusMark(TCanvas& Canvas) const {
  const TRegion Outline = Shape().Empty() ? TRegion(ClientRect()) : Shape();
  const TRect Bounds = Outline.Bounds();
  const TRect Mark = Bounds.Adjusted(kFocusMarkInset, kFocusMarkInset, -kFocusMarkInset - 1, -kFocusMarkInset - 1);
  if (Mark.Width() < 2 || Mark.Height() < 2) return;
  // A face whose corners are cut away is rounded: the mark rounds its ends
  // as far as its height allows, so it stays inside the face.
  const bool Rounded =
      !Outline.Contains(Bounds.TopLeft()) || !Outline.Contains(TPoint(Bounds.Right - 1, Bounds.Bottom - 1));
  const double Radius = Rounded ? std::min(Mark.Width(), Mark.Height()) / 2.0 : 0;
  // Dark dots on a light line: seen on light and dark faces alike.
  Canvas.DrawFocusOutline(Mark, Radius);
}

void TMyButton::DoEnter() { Invalidate(); }

void TMyButton::DoExit() {
  // A key held down as the focus leaves is never released here.
  if (FClickKey != vkOther) {
    FClickKey = vkOther;
    Unpress();
  }
  Invalidate();
}

void TMyButton::MoveUpLeft() { SetBounds(Left() - 1, Top() - 1, Width(), Height()); }

void TMyButton::MoveDownRight() { SetBounds(Left() + 1, Top() + 1, Width(), Height()); }
void TMyButton::Press() {
  if (FPressed) return;
  FPressed = true;
  MoveDownRight();
}

void TMyButton::Unpress() {
  FClickArmed = false;
  FClickKey = vkOther;
  if (!FPressed) return;
  FPressed = false;
  MoveUpLeft();
}

bool TMyButton::OverButton(TPoint Pos) const {
  if (!ClientRect().Contains(Pos)) return false;
  return Shape().Empty() || Shape().Contains(Pos);
}

bool TMyButton::MouseDown(TMouseButton Button, TShiftState Shift, TPoint) {
  // The second press of a double click moves the button like any press,
  // but its release is no second click.
  Press();
  if (Button == mbLeft) FClickArmed = !(Shift & ssDouble);
  return true;
}

bool TMyButton::MouseUp(TMouseButton Button, TShiftState Shift, TPoint At) {
  bool Click = false;
  if (Button == mbLeft) {
    Click = FClickArmed && OverButton(At);
    FClickArmed = false;
  }
  if (Click && !RaiseClick()) return true;
  if (!(Shift & ssButtons)) Unpress();
  return true;
}

bool TMyButton::RaiseClick() {
  if (!OnClick) return true;
  // The handler runs with the button still down; it may show a modal
  // window, or even destroy the button.
  TControlRef Self(this);
  Application().Invoke([this] { OnClick(this); });
  return Self.Alive();
}

void TMyButton::Click() {
  if (Enabled() && Visible()) RaiseClick();
}

// Enter and Space work as the left mouse button: down on the press, the
// click and up again on the release, so a key pressed in another window
// (a message box closed by it) and released here clicks nothing.
bool TMyButton::KeyDown(TKey Key, TShiftState Shift, bool AutoRepeat) {
  if (!IsClickKey(Key) || (Shift & ssModifiers)) return false;
  if (AutoRepeat || FClickKey != vkOther) return true;
  Press();
  FClickArmed = true;
  FClickKey = Key;
  return true;
}

bool TMyButton::KeyUp(TKey Key, TShiftState, bool AutoRepeat) {
  if (!IsClickKey(Key)) return false;
  if (AutoRepeat || Key != FClickKey) return true;
  const bool Click = FClickArmed;
  FClickArmed = false;
  FClickKey = vkOther;
  if (Click && !RaiseClick()) return true;
  Unpress();
  return true;
}

void TMyButton::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "Bitmap",
      [this](TStream& Stream) {
        std::string Bytes(static_cast<size_t>(Stream.Remaining()), '\0');
        Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        SetBitmap(LoadBitmapFromBmp(Bytes, Name().empty() ? "button" : Name()));
      },
      [this](TStream& Stream) {
        const std::string Bytes = SaveBitmapToBmp(FBitmap);
        Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
      },
      !FBitmap.Empty());
}
