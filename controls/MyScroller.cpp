#include "controls/MyScroller.h"

#include "platform/Application.h"
#include "platform/Classes.h"
#include "platform/DesignData.h"
#include "platform/SysUtils.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <climits>

TMyScroller::TMyScroller(TComponent* AOwner) : QWidget(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
  // Windowless: a press on the text is a press on the window's surface.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
  FScrollTimer.setTimerType(Qt::PreciseTimer);
  FScrollTimer.setInterval(static_cast<int>(FInterval));
  QObject::connect(&FScrollTimer, &QTimer::timeout, this, [this] {
    if (!IsDestroying()) ScrollStep();
  });
  setGeometry(x(), y(), 97, 15);
}

TMyScroller::~TMyScroller() {
  SetDestroying();
  SetActive(false);
}

void TMyScroller::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  FPixmapValid = false;
  update();
}

void TMyScroller::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  ApplyActive();
  update();
}

void TMyScroller::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  ApplyActive();
  update();
}

void TMyScroller::ApplyActive() {
  FScrollTimer.setInterval(static_cast<int>(std::min<uint32_t>(FInterval, INT_MAX)));
  // A zero interval would make QTimer fire on every pass of the event loop;
  // the classic timer does not run at all then.
  if (FActive && FInterval > 0)
    FScrollTimer.start();
  else
    FScrollTimer.stop();
}

void TMyScroller::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  FitToText();
  update();
}

void TMyScroller::SetScrollDirection(TScrollDirection Value) {
  if (Value == FScrollDirection) return;
  FScrollDirection = Value;
  // The text goes on from where it stands.
  if ((Value == sdLeftToRight || Value == sdRightToLeft) && FAlignment != taLeftJustify) {
    FAlignment = taLeftJustify;
    FPixmapValid = false;
  }
  update();
}

void TMyScroller::SetStrings(const std::vector<std::string>& Value) {
  FLines = Value;
  // A screen reader reads the lines whole, not as they pass by.
  std::string Said;
  for (const std::string& Line : FLines) Said += (Said.empty() ? "" : " ") + Line;
  setAccessibleName(QString::fromStdString(Said));
  StringsChanged();
  update();
}

void TMyScroller::StringsChanged() {
  TextLayoutChanged();
  update();
  FitToText();
}

void TMyScroller::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // Opaque, the control paints every pixel itself, which lets Qt scroll
  // the pixels already on screen instead of repainting the control.
  setAttribute(Qt::WA_OpaquePaintEvent, !FTransparent);
  update();
}

void TMyScroller::SetHightLightColor(QColor Value) {
  FHightLightColor = Value;
  FPixmapValid = false;
}

void TMyScroller::SetColor(QColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  update();
}

void TMyScroller::SetFontColor(QColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  FPixmapValid = false;
  update();
}

void TMyScroller::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    TextLayoutChanged();
    FitToText();
    update();
  } else if (Event->type() == QEvent::EnabledChange) {
    update();
  }
}

void TMyScroller::TextLayoutChanged() {
  FExtentValid = false;
  FPixmapValid = false;
}

QString TMyScroller::Text() const {
  QString Result;
  for (size_t I = 0; I < FLines.size(); ++I) {
    if (I) Result += QLatin1Char('\n');
    Result += QString::fromStdString(FLines[I]);
  }
  return Result;
}

QRect TMyScroller::MeasureText() {
  // Several lines wrap at the width. The size is compared rather than
  // watched: a hidden control gets no resize events until it is shown.
  if (!FExtentValid || FExtentFor != size()) {
    const QString T = Text();
    QSize Extent(0, 0);
    if (!T.isEmpty()) {
      int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
      if (FLines.size() > 1) Flags |= Qt::TextWordWrap;
      Extent = QFontMetrics(font()).boundingRect(QRect(0, 0, width(), height()), Flags, T).size();
    }
    // The offset copy starts one pixel right and down.
    FExtent = QRect(QPoint(1, 1), Extent);
    FExtentFor = size();
    FExtentValid = true;
  }
  return FExtent;
}

const QPixmap& TMyScroller::TextPixmap() {
  // The lines align within the width.
  if (FPixmapValid && FPixmapFor == size()) return FTextPixmap;
  FPixmapValid = true;
  FPixmapFor = size();
  FTextPixmap = QPixmap();
  const QString T = Text();
  if (T.isEmpty()) return FTextPixmap;

  // Drawn without wrapping, each line aligned within the control's width.
  const int Align = FAlignment == taRightJustify ? Qt::AlignRight
                    : FAlignment == taCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
  const int Flags = Align | Qt::AlignTop | Qt::TextDontClip;
  const QFontMetrics Metrics(font());
  const QRect Box(0, 0, width(), height());
  // Italic and some glyphs reach past their advance; the margin keeps
  // them whole, as drawing without clipping would.
  const int Margin = Metrics.height() / 2 + 2;
  const QRect Bounds = Metrics.boundingRect(Box, Flags, T).adjusted(-Margin, -Margin, Margin + 1, Margin + 1);

  const qreal Ratio = devicePixelRatioF();
  FTextPixmap = QPixmap((QSizeF(Bounds.size()) * Ratio).toSize());
  FTextPixmap.setDevicePixelRatio(Ratio);
  FTextPixmap.fill(Qt::transparent);
  QPainter Painter(&FTextPixmap);
  Painter.setFont(font());
  Painter.translate(-Bounds.topLeft());
  Painter.setPen(FHightLightColor);
  Painter.drawText(Box, Flags, T);
  Painter.setPen(FFontColor);
  Painter.drawText(Box.translated(1, 1), Flags, T);
  FPixmapOrigin = Bounds.topLeft();
  return FTextPixmap;
}

QRect TMyScroller::TextArea() {
  const QPixmap& Pixmap = TextPixmap();
  if (Pixmap.isNull()) return QRect();
  return QRect(QPoint(FTextX, FTextY) + FPixmapOrigin, Pixmap.deviceIndependentSize().toSize());
}

void TMyScroller::paintEvent(QPaintEvent* Event) {
  QPainter Painter(this);
  if (!FTransparent) Painter.fillRect(Event->rect(), FColor);
  const QPixmap& Pixmap = TextPixmap();
  if (!Pixmap.isNull()) Painter.drawPixmap(QPoint(FTextX, FTextY) + FPixmapOrigin, Pixmap);
}

void TMyScroller::ResetTextPosition(bool InitialPosition) {
  FTextX = 0;
  FTextY = 0;
  // The entry edge is one control height or width outside, not one text
  // height or width.
  if (!InitialPosition) {
    switch (FScrollDirection) {
      case sdBottomToTop: FTextY = height(); break;
      case sdTopToBottom: FTextY = -height(); break;
      case sdLeftToRight: FTextX = -width(); break;
      case sdRightToLeft: FTextX = width(); break;
    }
  }
  update();
}

void TMyScroller::ScrollStep() {
  int DX = 0, DY = 0;
  bool Moves = false;
  switch (FScrollDirection) {
    case sdBottomToTop:
      DY = -1;
      Moves = FTextY > -MeasureText().height();
      break;
    case sdTopToBottom:
      DY = 1;
      Moves = FTextY < height();
      break;
    case sdLeftToRight:
      DX = 1;
      Moves = FTextX < width();
      break;
    case sdRightToLeft:
      DX = -1;
      Moves = FTextX > -MeasureText().width();
      break;
  }

  if (!Moves) {
    bool InitialPosition = false;
    if (OnTextScrolled) {
      QPointer<TMyScroller> Self(this);
      Application().Invoke([&] { OnTextScrolled(this, InitialPosition); });
      if (!Self || IsDestroying()) return;
    }
    ResetTextPosition(InitialPosition);
    return;
  }

  const QRect Before = TextArea();
  FTextX += DX;
  FTextY += DY;
  if (FTransparent) {
    // The parent's picture shows through: Qt repaints it beneath the
    // control's old and new text before the text is drawn again.
    update(Before.united(TextArea()));
  } else {
    // Opaque: move the pixels on screen; only the uncovered strip is
    // painted.
    scroll(DX, DY);
  }
}

void TMyScroller::FitToText() {
  if (IsLoading() || !FAutoSize || !parentWidget()) return;
  const QRect R = MeasureText();
  const int Right = R.left() + R.width();
  const int Bottom = R.top() + R.height();
  int NewLeft = x();
  if (FAlignment == taRightJustify) NewLeft += width() - Right;
  setGeometry(NewLeft, y(), Right, Bottom);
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
