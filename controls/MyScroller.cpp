#include "controls/MyScroller.h"

#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/DesignData.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>

TMyScroller::TMyScroller(TComponent* AOwner) : TCustomControl(AOwner) {
  // Windowless: a press on the text is a press on the window's surface.
  SetMouseTransparent(true);
  SetOpaque(!FTransparent);
  FScrollTimer.SetPrecise(true);
  FScrollTimer.SetInterval(FInterval);
  FScrollTimer.OnTimer = [this] {
    if (!IsDestroying()) ScrollStep();
  };
  SetBounds(Left(), Top(), 97, 15);
}

TMyScroller::~TMyScroller() {
  SetDestroying();
  SetActive(false);
}

void TMyScroller::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  FPixmapValid = false;
  Invalidate();
}

void TMyScroller::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  ApplyActive();
  Invalidate();
}

void TMyScroller::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  ApplyActive();
  Invalidate();
}

void TMyScroller::ApplyActive() {
  FScrollTimer.SetInterval(FInterval);
  // A zero interval would make the timer fire on every pass of the event
  // loop; the classic timer does not run at all then.
  FScrollTimer.SetEnabled(FActive && FInterval > 0);
}

void TMyScroller::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  FitToText();
  Invalidate();
}

void TMyScroller::SetScrollDirection(TScrollDirection Value) {
  if (Value == FScrollDirection) return;
  FScrollDirection = Value;
  // The text goes on from where it stands.
  if ((Value == sdLeftToRight || Value == sdRightToLeft) && FAlignment != taLeftJustify) {
    FAlignment = taLeftJustify;
    FPixmapValid = false;
  }
  Invalidate();
}

void TMyScroller::SetStrings(const std::vector<std::string>& Value) {
  FLines = Value;
  // A screen reader reads the lines whole, not as they pass by.
  std::string Said;
  for (const std::string& Line : FLines) Said += (Said.empty() ? "" : " ") + Line;
  SetAccessibleName(Said);
  StringsChanged();
  Invalidate();
}

void TMyScroller::StringsChanged() {
  TextLayoutChanged();
  Invalidate();
  FitToText();
}

void TMyScroller::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // Opaque, the control paints every pixel itself, which lets the pixels
  // already on screen scroll instead of the control repainting.
  SetOpaque(!FTransparent);
  Invalidate();
}

void TMyScroller::SetHightLightColor(TColor Value) {
  FHightLightColor = Value;
  FPixmapValid = false;
}

void TMyScroller::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TMyScroller::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  FPixmapValid = false;
  Invalidate();
}

void TMyScroller::FontChanged() {
  TextLayoutChanged();
  FitToText();
  Invalidate();
}

void TMyScroller::EnabledChanged() { Invalidate(); }

void TMyScroller::TextLayoutChanged() {
  FExtentValid = false;
  FPixmapValid = false;
}

std::string TMyScroller::Text() const {
  std::string Result;
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (I) Result += '\n';
    Result += FLines[I];
  }
  return Result;
}

TRect TMyScroller::MeasureText() {
  // Several lines wrap at the width. The size is compared rather than
  // watched: a hidden control gets no resize events until it is shown.
  if (!FExtentValid || FExtentFor != Size()) {
    const std::string T = Text();
    TSize Extent(0, 0);
    if (!T.empty()) {
      uint32_t Flags = dtLeft | dtExpandTabs;
      if (FLines.size() > 1) Flags |= dtWordBreak;
      Extent = TCustomControl::MeasureText(ClientRect(), Flags, T).Size();
    }
    // The offset copy starts one pixel right and down.
    FExtent = TRect(TPoint(1, 1), Extent);
    FExtentFor = Size();
    FExtentValid = true;
  }
  return FExtent;
}

const TLayer& TMyScroller::TextPixmap() {
  // The lines align within the width.
  if (FPixmapValid && FPixmapFor == Size()) return FTextPixmap;
  FPixmapValid = true;
  FPixmapFor = Size();
  FTextPixmap.Clear();
  const std::string T = Text();
  if (T.empty()) return FTextPixmap;

  // Drawn without wrapping, each line aligned within the control's width.
  const uint32_t Align = FAlignment == taRightJustify ? dtRight : FAlignment == taCenter ? dtCenter : dtLeft;
  const uint32_t Flags = Align | dtNoClip;
  const TRect Box = ClientRect();
  // Italic and some glyphs reach past their advance; the margin keeps
  // them whole, as drawing without clipping would.
  const int Margin = TextHeight() / 2 + 2;
  const TRect Bounds = TCustomControl::MeasureText(Box, Flags, T).Adjusted(-Margin, -Margin, Margin + 1, Margin + 1);

  PaintLayer(FTextPixmap, Bounds.Size(), Bounds.TopLeft(), [&](TCanvas& Canvas) {
    TRect R = Box;
    Canvas.DrawText(T, R, Flags, FHightLightColor);
    R = Box.Offset(1, 1);
    Canvas.DrawText(T, R, Flags, FFontColor);
  });
  FPixmapOrigin = Bounds.TopLeft();
  return FTextPixmap;
}

TRect TMyScroller::TextArea() {
  const TLayer& Pixmap = TextPixmap();
  if (Pixmap.Empty()) return TRect();
  return TRect(TPoint(FTextX, FTextY) + FPixmapOrigin, Pixmap.Size());
}

void TMyScroller::Paint(TCanvas& Canvas, const TRect& Dirty) {
  if (!FTransparent) Canvas.FillRect(Dirty, FColor);
  const TLayer& Pixmap = TextPixmap();
  const TPoint At = TPoint(FTextX, FTextY) + FPixmapOrigin;
  Canvas.Draw(At.X, At.Y, Pixmap);
}

void TMyScroller::ResetTextPosition(bool InitialPosition) {
  FTextX = 0;
  FTextY = 0;
  // The entry edge is one control height or width outside, not one text
  // height or width.
  if (!InitialPosition) {
    switch (FScrollDirection) {
      case sdBottomToTop: FTextY = Height(); break;
      case sdTopToBottom: FTextY = -Height(); break;
      case sdLeftToRight: FTextX = -Width(); break;
      case sdRightToLeft: FTextX = Width(); break;
    }
  }
  Invalidate();
}

void TMyScroller::ScrollStep() {
  int DX = 0, DY = 0;
  bool Moves = false;
  switch (FScrollDirection) {
    case sdBottomToTop:
      DY = -1;
      Moves = FTextY > -MeasureText().Height();
      break;
    case sdTopToBottom:
      DY = 1;
      Moves = FTextY < Height();
      break;
    case sdLeftToRight:
      DX = 1;
      Moves = FTextX < Width();
      break;
    case sdRightToLeft:
      DX = -1;
      Moves = FTextX > -MeasureText().Width();
      break;
  }

  if (!Moves) {
    bool InitialPosition = false;
    if (OnTextScrolled) {
      TControlRef Self(this);
      Application().Invoke([&] { OnTextScrolled(this, InitialPosition); });
      if (!Self.Alive() || IsDestroying()) return;
    }
    ResetTextPosition(InitialPosition);
    return;
  }

  const TRect Before = TextArea();
  FTextX += DX;
  FTextY += DY;
  if (FTransparent) {
    // The parent's picture shows through: it is repainted beneath the
    // control's old and new text before the text is drawn again.
    Invalidate(Before.United(TextArea()));
  } else {
    // Opaque: move the pixels on screen; only the uncovered strip is
    // painted.
    ScrollBy(DX, DY);
  }
}

void TMyScroller::FitToText() {
  if (IsLoading() || !FAutoSize || !HasParent()) return;
  const TRect R = MeasureText();
  const int Right = R.Left + R.Width();
  const int Bottom = R.Top + R.Height();
  int NewLeft = Left();
  if (FAlignment == taRightJustify) NewLeft += Width() - Right;
  SetBounds(NewLeft, Top(), Right, Bottom);
}

void TMyScroller::Loaded() {
  TComponent::Loaded();
  FitToText();
  ResetTextPosition(false);
}

void TMyScroller::SetName(const std::string& Value) {
  std::string Whole;
  for (const std::string& Line : FLines) Whole += Line + "\r\n";
  while (!Whole.empty() && static_cast<unsigned char>(Whole.back()) <= ' ') Whole.pop_back();
  const bool TextIsName = Whole == Name();
  TComponent::SetName(Value);
  if (TextIsName) SetStrings(Value.empty() ? std::vector<std::string>{} : std::vector<std::string>{Value});
}

void TMyScroller::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  // Binary, not one string: the lines are stored scrambled (every code one
  // higher), so a tab in the text becomes a line feed.
  Filer.DefineBinaryProperty(
      "Strings",
      [this](TStream& Stream) {
        const int64_t Count = static_cast<uint32_t>(Stream.ReadInt32());
        if (Count > Stream.Remaining() / 4) throw EReadError("The lines of \"" + Name() + "\" are damaged.");
        std::vector<std::string> Lines;
        Lines.reserve(static_cast<size_t>(Count));
        for (int64_t I = 0; I < Count; ++I) {
          const int64_t Length = static_cast<uint32_t>(Stream.ReadInt32());
          if (Length > Stream.Remaining()) throw EReadError("The lines of \"" + Name() + "\" are damaged.");
          std::string Line(static_cast<size_t>(Length), '\0');
          Stream.ReadBuffer(Line.data(), Length);
          Lines.push_back(std::move(Line));
        }
        if (Stream.Remaining() != 0) throw EReadError("The lines of \"" + Name() + "\" are damaged.");
        SetStrings(Lines);
      },
      [this](TStream& Stream) {
        Stream.WriteInt32(static_cast<int32_t>(FLines.size()));
        for (const std::string& Line : FLines) {
          Stream.WriteInt32(static_cast<int32_t>(Line.size()));
          Stream.WriteBuffer(Line.data(), static_cast<int64_t>(Line.size()));
        }
      },
      !FLines.empty());
}
