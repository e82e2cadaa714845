// The plasma and its picture class: the tables, the phases, the pixels of a
// frame, the smoothing, the size changes and the timer.

#include "controls/Plasma.h"
#include "platform/FastDIB.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "TestSupport.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

class THost : public TForm {
public:
  THost() : TForm(nullptr) { resize(64, 48); }
};

struct Plasma : ::testing::Test {
  std::unique_ptr<THost> Host = std::make_unique<THost>();
  TPlasma* P = new TPlasma(Host.get());
  // Sizes the control and renders N frames through the tick.
  void Run(int Width, int Height, int Frames) {
    P->resize(Width, Height);
    for (int I = 0; I < Frames; ++I) P->FrameTick();
  }
};

// A byte of the picture: pixel (X, Row) of the memory row Row (0 is the bottom
// row on screen), channel 0 blue, 1 green, 2 red.
uint8_t ByteAt(const TFastDIB& D, int X, int Row, int Channel) {
  return D.Bits()[static_cast<size_t>(Row) * D.BytesPerLine() + 3 * X + Channel];
}

int Wrap(int64_t V) { return static_cast<int>(((V % 1024) + 1024) % 1024); }

// The frame as described, computed plainly with the (separately checked)
// tables: three bytes a pixel, memory rows in order.
std::vector<uint8_t> ExpectedFrame(const TPlasma& P, int Width, int Height, bool WithPalette) {
  const auto& S = P.SinTable();
  const auto& C = P.CosTable();
  const auto& K = P.ColorTable();
  std::vector<uint8_t> Out;
  for (int Y = 0; Y < Height; ++Y) {
    const int A = S[Wrap(int64_t{Y} + P.Phase2())];
    const int B = C[Wrap(int64_t{Y} + P.Phase1())];
    for (int X = 0; X < Width; ++X) {
      const TFColorA Blue = K[Wrap(S[Wrap(A + X)] + B)];
      if (WithPalette) {
        Out.insert(Out.end(), {Blue.b, Blue.g, Blue.r});
      } else {
        const TFColorA Green = K[Wrap(int64_t{S[Wrap(A + B)]} - (A + X))];
        const TFColorA Red = K[Wrap(S[Wrap(int64_t{X} - A)] + B)];
        Out.insert(Out.end(), {Blue.b, Green.g, Red.r});
      }
    }
  }
  return Out;
}

// The frame's pixel bytes, gaps left out; the gaps must all be zero.
std::vector<uint8_t> PixelBytes(const TFastDIB& D) {
  std::vector<uint8_t> Out;
  for (int Y = 0; Y < D.Height(); ++Y) {
    const uint8_t* Row = D.Bits() + static_cast<size_t>(Y) * D.BytesPerLine();
    Out.insert(Out.end(), Row, Row + 3 * D.Width());
    for (int G = 0; G < D.Gap(); ++G) EXPECT_EQ(Row[3 * D.Width() + G], 0) << "gap byte of row " << Y;
  }
  return Out;
}

TEST(PlasmaTables, HoldTheTellingEntries) {
  THost Host;
  TPlasma P(&Host);
  const struct { const char* Table; int Index; int Value; } Waves[] = {
      {"sin", 0, 512},  {"sin", 1, 515}, {"sin", 255, 1023}, {"sin", 256, 0}, {"sin", 257, 1023},
      {"sin", 512, 512}, {"sin", 768, 0}, {"cos", 0, 0},     {"cos", 1, 1023}, {"cos", 256, 512},
      {"cos", 511, 1},  {"cos", 512, 0},
  };
  for (const auto& W : Waves) {
    const auto& T = std::string(W.Table) == "sin" ? P.SinTable() : P.CosTable();
    EXPECT_EQ(T[W.Index], W.Value) << W.Table << "[" << W.Index << "]";
  }
  for (int I = 0; I < 1024; ++I) {
    ASSERT_GE(P.SinTable()[I], 0);
    ASSERT_LE(P.SinTable()[I], 1023);
    ASSERT_GE(P.CosTable()[I], 0);
    ASSERT_LE(P.CosTable()[I], 1023);
  }

  // Colour stops land at the entry nearest to n · 1024 / 12.
  const struct { int Entry; uint8_t R, G, B; } Stops[] = {
      {0, 255, 0, 0},    {85, 255, 255, 0}, {171, 255, 0, 255}, {512, 100, 0, 100},
      {768, 0, 255, 100}, {939, 200, 0, 255}, {1023, 255, 0, 0},
  };
  const auto& K = P.ColorTable();
  for (const auto& S : Stops) {
    EXPECT_EQ(K[S.Entry].r, S.R) << "entry " << S.Entry;
    EXPECT_EQ(K[S.Entry].g, S.G) << "entry " << S.Entry;
    EXPECT_EQ(K[S.Entry].b, S.B) << "entry " << S.Entry;
  }
  // Stops 9 and 10 share a colour: the whole stretch between them holds it,
  // and the blends start right outside it.
  for (int I = 768; I <= 853; ++I) {
    ASSERT_EQ(K[I].r, 0) << I;
    ASSERT_EQ(K[I].g, 255) << I;
    ASSERT_EQ(K[I].b, 100) << I;
  }
  EXPECT_NE(K[767].g, 255);
  EXPECT_NE(K[854].r, 0);
  // A blend halfway between stop 0 (255, 0, 0) and stop 1 (255, 255, 0).
  EXPECT_EQ(K[43].r, 255);
  EXPECT_EQ(K[43].g, 128);  // (0 · 32512 + 255 · 33024) div 65536
  EXPECT_EQ(K[43].b, 0);
  for (const TFColorA& E : K) ASSERT_EQ(E.a, 0);
}

TEST_F(Plasma, TheNthFrameHasPhasesNAndTwoN) {
  Run(4, 3, 1);
  EXPECT_EQ(P->Phase1(), 1);
  EXPECT_EQ(P->Phase2(), 2);
  Run(4, 3, 6);
  EXPECT_EQ(P->Phase1(), 7);
  EXPECT_EQ(P->Phase2(), 14);
}

TEST_F(Plasma, JiggledStepsLieBetweenMinusFiveAndFour) {
  P->Jiggle = true;
  P->resize(2, 2);
  int Lowest = 0, Highest = 0;
  for (int I = 0; I < 400; ++I) {
    const int32_t Before1 = P->Phase1(), Before2 = P->Phase2();
    P->FrameTick();
    for (const int Step : {P->Phase1() - Before1, P->Phase2() - Before2}) {
      ASSERT_GE(Step, -5);
      ASSERT_LE(Step, 4);
      Lowest = std::min(Lowest, Step);
      Highest = std::max(Highest, Step);
    }
  }
  EXPECT_EQ(Lowest, -5);
  EXPECT_EQ(Highest, 4);
}

// Sizes whose rows need each amount of padding, one wider than the tables
// (the pattern repeats), and frames far enough on that the phases wrap the
// tables; each with and without the palette.
TEST_F(Plasma, FramePixelsMatchAPlainComputation) {
  const struct { const char* Case; int Width, Height, Frames; } Cases[] = {
      {"row of 1 pixel, 1 byte gap", 1, 3, 1},
      {"2 pixels, 2 byte gap", 2, 5, 2},
      {"7 pixels, 3 byte gap", 7, 4, 3},
      {"4 pixels, no gap", 4, 6, 600},
      {"9 pixels: too few for eight at once and the two after", 9, 3, 5},
      {"10 pixels: eight at once and two", 10, 3, 5},
      {"the credits window's row", 396, 3, 77},
      {"wider than the tables", 1030, 2, 1},
      {"two and a half tables wide", 2600, 2, 3000},
  };
  for (const bool PlainCode : {false, true})
  for (const bool WithPalette : {true, false}) {
    TPlasma::PreferPlainCode(PlainCode);
    for (const auto& C : Cases) {
      SCOPED_TRACE(std::string(C.Case) + (WithPalette ? ", palette" : ", no palette") + (PlainCode ? ", plain code" : ""));
      P->Palette = WithPalette;
      Run(C.Width, C.Height, C.Frames);
      const TFastDIB& F = P->FrameDIB();
      ASSERT_EQ(F.Width(), C.Width);
      ASSERT_EQ(F.Height(), C.Height);
      EXPECT_EQ(PixelBytes(F), ExpectedFrame(*P, C.Width, C.Height, WithPalette));
    }
  }
  TPlasma::PreferPlainCode(false);
  // With the palette every pixel is exactly one entry; without it the
  // channels mix entries.
  auto IsTableColour = [&](int X, int Row) {
    for (const TFColorA& E : P->ColorTable())
      if (E.b == ByteAt(P->FrameDIB(), X, Row, 0) && E.g == ByteAt(P->FrameDIB(), X, Row, 1) &&
          E.r == ByteAt(P->FrameDIB(), X, Row, 2))
        return true;
    return false;
  };
  P->Palette = false;
  Run(40, 30, 1);
  int Mixed = 0;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 40; ++X) Mixed += !IsTableColour(X, Y);
  EXPECT_GT(Mixed, 0);
}

TEST_F(Plasma, FirstSmoothedFrameIsHalfTheFrameAndPaintShowsTheFrame) {
  Host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  P->Smooth = true;
  Run(9, 19, 1);  // rows enough for bands of rows and a part band
  const TFastDIB& F = P->FrameDIB();
  const TFastDIB& S = P->SmoothDIB();
  ASSERT_EQ(S.Width(), 9);
  ASSERT_EQ(S.Height(), 19);
  ASSERT_EQ(S.BytesPerLine(), F.BytesPerLine());
  for (size_t I = 0; I < F.Size(); ++I) ASSERT_EQ(S.Bits()[I], F.Bits()[I] / 2) << "byte " << I;

  // The next frame averages with what the first left, rounding down.
  const std::vector<uint8_t> Before(S.Bits(), S.Bits() + S.Size());
  P->FrameTick();
  for (size_t I = 0; I < F.Size(); ++I) ASSERT_EQ(S.Bits()[I], (Before[I] + F.Bits()[I]) / 2) << "byte " << I;

  // A repaint shows the frame as computed, bottom row of memory at the
  // bottom, not the smoothed picture.
  const QImage Shown = P->grab().toImage();
  for (int Y = 0; Y < 19; ++Y)
    for (int X = 0; X < 9; ++X) {
      const int Row = 18 - Y;
      ASSERT_EQ(QColor(Shown.pixel(X, Y)),
                QColor(ByteAt(F, X, Row, 2), ByteAt(F, X, Row, 1), ByteAt(F, X, Row, 0)))
          << X << "," << Y;
    }

  // A new size starts the average from black again.
  Run(5, 5, 1);
  for (size_t I = 0; I < F.Size(); ++I) ASSERT_EQ(S.Bits()[I], F.Bits()[I] / 2) << "byte " << I;
}

// Sizes whose rows end in each way the vector code can end them, each
// padded differently, computed with each width of code: the frames and the
// smoothed picture, frame after frame, against the frames computed plainly
// and their average.
TEST_F(Plasma, SmoothedFramesMatchAPlainAverageOfPlainFrames) {
  const struct { const char* Case; int Width, Height; } Cases[] = {
      {"17 pixels, 1 byte gap: too few for a block", 17, 5},
      {"18 pixels, 2 byte gap: one narrow block and the last pixels", 18, 3},
      {"21 pixels, 1 byte gap: the second narrow block moved back over the first", 21, 9},
      {"35 pixels, 3 byte gap: the second block of either width moved back", 35, 11},
      {"the credits window's size", 396, 292},
      {"wider than the tables, 3 byte gap", 1031, 3},
  };
  using TCode = TPlasma::TCode;
  const struct { const char* Name; TCode Code; } Codes[] = {
      {"512-bit code", TCode::Avx512}, {"256-bit code", TCode::Avx2}, {"plain code", TCode::Plain}};
  P->Smooth = true;
  for (const auto& Code : Codes)
    for (const bool WithPalette : {true, false})
      for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Case) + (WithPalette ? ", palette, " : ", no palette, ") + Code.Name);
        TPlasma::LimitCode(Code.Code);
        P->Palette = WithPalette;
        P->resize(C.Width, C.Height);
        // A new size starts the average from black.
        std::vector<uint8_t> Average(static_cast<size_t>(3 * C.Width * C.Height), 0);
        for (int Frame = 0; Frame < 3; ++Frame) {
          P->FrameTick();
          const std::vector<uint8_t> Expected = ExpectedFrame(*P, C.Width, C.Height, WithPalette);
          for (size_t I = 0; I < Average.size(); ++I)
            Average[I] = static_cast<uint8_t>((Average[I] + Expected[I]) / 2);
          ASSERT_EQ(PixelBytes(P->FrameDIB()), Expected) << "frame " << Frame;
          ASSERT_EQ(PixelBytes(P->SmoothDIB()), Average) << "frame " << Frame;
        }
      }
  TPlasma::LimitCode(TCode::Avx512);
}

TEST_F(Plasma, AZeroSizedControlComputesAndDrawsNothing) {
  P->Smooth = true;
  for (const QSize Size : {QSize(0, 10), QSize(10, 0), QSize(0, 0)}) {
    Run(Size.width(), Size.height(), 3);
    EXPECT_EQ(P->FrameDIB().Width(), Size.width());
    EXPECT_EQ(P->FrameDIB().Height(), Size.height());
    EXPECT_EQ(P->FrameDIB().Bits(), nullptr);
    EXPECT_EQ(P->SmoothDIB().Bits(), nullptr);
  }
}

TEST_F(Plasma, ActiveRunsTheFramesAndStoppingKeepsTheLastOne) {
  Host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Host.get()));
  P->resize(16, 12);
  EXPECT_FALSE(P->FrameTimer().isActive());
  P->SetActive(true);
  EXPECT_EQ(P->FrameTimer().interval(), 50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return P->Phase1() >= 2; }, 5000));
  P->SetActive(false);
  EXPECT_FALSE(P->FrameTimer().isActive());
  const int32_t Stopped = P->Phase1();
  QCoreApplication::processEvents();
  EXPECT_EQ(P->Phase1(), Stopped);
  // The window keeps showing the last frame.
  const QImage Shown = P->grab().toImage();
  EXPECT_EQ(QColor(Shown.pixel(3, 11)),
            QColor(ByteAt(P->FrameDIB(), 3, 0, 2), ByteAt(P->FrameDIB(), 3, 0, 1), ByteAt(P->FrameDIB(), 3, 0, 0)));
  // Writing the same value still sets the timer.
  P->SetActive(true);
  P->SetActive(true);
  EXPECT_TRUE(P->FrameTimer().isActive());
  P->SetActive(false);
}

TEST(PlasmaOwner, MustBeAWindow) {
  EXPECT_THROW(TPlasma(nullptr), Exception);
}

TEST(FastDIB, RowsArePaddedAndOnlyANewSizeRecreatesThePicture) {
  TFastDIB D;
  EXPECT_EQ(D.Bits(), nullptr);
  const struct { int Width, Stride; } Rows[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {396, 1188}};
  for (const auto& R : Rows) {
    D.SetSize(R.Width, 2, 24);
    EXPECT_EQ(D.BytesPerLine(), R.Stride) << R.Width;
    EXPECT_EQ(D.Gap(), R.Stride - 3 * R.Width) << R.Width;
  }
  D.SetSize(3, 3, 24);
  std::fill(D.Bits(), D.Bits() + D.Size(), 0xAB);
  D.SetSize(3, 3, 24);
  EXPECT_EQ(D.Bits()[D.Size() - 1], 0xAB) << "the same size keeps the pixels";
  D.SetSize(3, 4, 24);
  EXPECT_TRUE(std::all_of(D.Bits(), D.Bits() + D.Size(), [](uint8_t B) { return B == 0; }));

  TFastDIB Other;
  Other.SetSizeFrom(D);
  EXPECT_EQ(Other.Width(), 3);
  EXPECT_EQ(Other.Height(), 4);
  EXPECT_EQ(Other.Bpp(), 24);

  EXPECT_THROW(D.SetSize(-1, 2, 24), Exception);
  EXPECT_THROW(D.SetSize(2, 2, 32), Exception);
  EXPECT_THROW(D.SetSize(1 << 30, 1 << 30, 24), Exception);
  EXPECT_EQ(D.Height(), 4) << "a refused size leaves the picture as it was";
}

TEST(FastDIB, AverageRoundsDownIntoTheFirstPicture) {
  TFastDIB A, B;
  A.SetSize(9, 3, 24);  // 28-byte rows: sixteen bytes at once, eight, and the rest
  B.SetSize(9, 3, 24);
  for (size_t I = 0; I < A.Size(); ++I) {
    A.Bits()[I] = static_cast<uint8_t>(I * 37);
    B.Bits()[I] = static_cast<uint8_t>(255 - I * 11);
  }
  A.Bits()[0] = 255;
  B.Bits()[0] = 255;
  A.Bits()[1] = 255;
  B.Bits()[1] = 0;
  std::vector<uint8_t> Expected(A.Size());
  for (size_t I = 0; I < A.Size(); ++I) Expected[I] = static_cast<uint8_t>((A.Bits()[I] + B.Bits()[I]) / 2);
  A.Average(A, B);
  EXPECT_EQ(std::vector<uint8_t>(A.Bits(), A.Bits() + A.Size()), Expected);

  // Rows of it only: the others stay as they were.
  const std::vector<uint8_t> Before(A.Bits(), A.Bits() + A.Size());
  A.Average(A, B, 1, 1);
  const size_t Row = A.BytesPerLine();
  for (size_t I = 0; I < A.Size(); ++I)
    ASSERT_EQ(A.Bits()[I], I >= Row && I < 2 * Row ? (Before[I] + B.Bits()[I]) / 2 : Before[I]) << I;

  TFastDIB Small;
  Small.SetSize(4, 3, 24);
  EXPECT_THROW(A.Average(A, Small), Exception);
  EXPECT_THROW(A.Average(A, B, 2, 2), Exception);
  EXPECT_THROW(A.Average(A, B, -1, 1), Exception);
}

TEST(FastDIB, DrawPutsTheBottomRowOfMemoryAtTheBottom) {
  TFastDIB D;
  D.SetSize(2, 2, 24);
  const TFColor Bottom = FRGB(10, 20, 30), Top = FRGB(200, 100, 50);
  std::memcpy(D.Bits(), &Bottom, 3);
  std::memcpy(D.Bits() + D.BytesPerLine(), &Top, 3);
  QImage Canvas(5, 5, QImage::Format_RGB32);
  Canvas.fill(Qt::black);
  {
    QPainter Painter(&Canvas);
    D.Draw(Painter, 2, 1);
  }
  EXPECT_EQ(QColor(Canvas.pixel(2, 1)), QColor(200, 100, 50));
  EXPECT_EQ(QColor(Canvas.pixel(2, 2)), QColor(10, 20, 30));
  EXPECT_EQ(QColor(Canvas.pixel(1, 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(Canvas.pixel(4, 3)), QColor(Qt::black));
}

}  // namespace
