// Decoding the skin picture.

#include "platform/Graphics.h"
#include "platform/JpegImage.h"
#include "TestPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <jpeglib.h>

namespace {

// A real JPEG file from libjpeg's own encoder: Width x Height, left half
// one colour, right half another (grey when Components is 1).
std::string EncodeJpeg(int Width, int Height, int Components, QRgb Left, QRgb Right) {
  jpeg_compress_struct Info;
  jpeg_error_mgr Error;
  // The error manager has to be in place before jpeg_create_compress, which may already report an
  // error through it. The standard one ends the process on a fatal error, so the calls below need
  // no result checks.
  Info.err = jpeg_std_error(&Error);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  // Given a null buffer, libjpeg allocates one and enlarges it as needed. Buffer and Size hold
  // their final values only after jpeg_finish_compress.
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = Components;
  Info.in_color_space = Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Picks its defaults from in_color_space, so that must be set first; it also resets the tables,
  // so the quality setting comes after it.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 95, TRUE);
  jpeg_start_compress(&Info, TRUE);
  std::vector<unsigned char> Row(static_cast<size_t>(Width * Components));
  // jpeg_write_scanlines advances next_scanline, which ends this loop. jpeg_finish_compress treats
  // fewer rows than image_height as an error.
  while (Info.next_scanline < Info.image_height) {
    for (int X = 0; X < Width; ++X) {
      // Integer division gives the middle column of an odd width to the right half: at width 17,
      // columns 0 to 7 are Left and 8 to 16 are Right.
      const QRgb C = X < Width / 2 ? Left : Right;
      if (Components == 1) {
        Row[X] = static_cast<unsigned char>(qGray(C));
      } else {
        Row[X * 3] = static_cast<unsigned char>(qRed(C));
        Row[X * 3 + 1] = static_cast<unsigned char>(qGreen(C));
        Row[X * 3 + 2] = static_cast<unsigned char>(qBlue(C));
      }
    }
    JSAMPROW Rows[] = {Row.data()};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  // Copies by explicit size, since JPEG data contains zero bytes, and before the buffer is
  // released. jpeg_destroy_compress does not free that buffer; it belongs to the caller.
  std::string Bytes(reinterpret_cast<char*>(Buffer), Size);
  std::free(Buffer);
  return Bytes;
}

// A CMYK JPEG from libjpeg's encoder, left half one colour, right half
// another. With Adobe's marker the values are stored inverted (255: no
// ink), as Adobe's tools store them; without it, as ink.
std::string EncodeCmykJpeg(int Width, int Height, QRgb Left, QRgb Right, bool AdobeMarker) {
  jpeg_compress_struct Info;
  jpeg_error_mgr Error;
  Info.err = jpeg_std_error(&Error);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = 4;
  Info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&Info);
  // Must follow jpeg_set_defaults, which switches the marker on for CMYK and would undo a FALSE
  // set earlier.
  Info.write_Adobe_marker = AdobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&Info, 95, TRUE);
  jpeg_start_compress(&Info, TRUE);
  std::vector<unsigned char> Row(static_cast<size_t>(Width * 4));
  while (Info.next_scanline < Info.image_height) {
    for (int X = 0; X < Width; ++X) {
      const QRgb C = X < Width / 2 ? Left : Right;
      // Inverted cyan, magenta and yellow equal red, green and blue, and 255 means no black. For
      // (220, 30, 40) the stored bytes are 220, 30, 40, 255 with the marker and 35, 225, 215, 0
      // without it.
      const int Clear[] = {qRed(C), qGreen(C), qBlue(C), 255};
      for (int I = 0; I < 4; ++I) Row[X * 4 + I] = static_cast<unsigned char>(AdobeMarker ? Clear[I] : 255 - Clear[I]);
    }
    JSAMPROW Rows[] = {Row.data()};
    jpeg_write_scanlines(&Info, Rows, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  std::string Bytes(reinterpret_cast<char*>(Buffer), Size);
  std::free(Buffer);
  return Bytes;
}

std::string ReadFixture(const std::string& Name) {
  // A file that cannot be opened yields an empty string, not an error, so callers have to check
  // for that.
  std::ifstream In(std::string(test_path("TEST_FIXTURES_DIR")) + "/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files;
// QTemporaryDir removes the folder when the object is destroyed.
class JpegImage : public ::testing::Test {
protected:
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const std::string Path = Folder.filePath(QString::fromStdString(Name)).toStdString();
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // a caller opens the path. Writing the same name again replaces the earlier content.
    std::ofstream(Path, std::ios::binary) << Bytes;
    return Path;
  }
  // The bytes of one pixel as stored: blue, green, red.
  static std::vector<int> Bytes(const QImage& Image, int X, int Y) {
    // Going through constScanLine respects row padding: QImage aligns rows to 4 bytes, so 17
    // pixels take 52 bytes, not 51.
    const uchar* P = Image.constScanLine(Y) + X * 3;
    return {P[0], P[1], P[2]};
  }
  // JPEG is lossy, so each byte may be off by up to 6.
  static void ExpectNear(const std::vector<int>& Actual, const std::vector<int>& Wanted) {
    for (int I = 0; I < 3; ++I) EXPECT_NEAR(Actual[I], Wanted[I], 6) << "byte " << I;
  }
  QTemporaryDir Folder;
};

TEST_F(JpegImage, DecodesAColourPictureTo24BitsBlueGreenRed) {
  const std::string Path = Write("MainBack.JPG", EncodeJpeg(64, 48, 3, qRgb(250, 10, 20), qRgb(30, 200, 90)));
  const QImage Picture = LoadJpegBitmap(Path);
  EXPECT_EQ(Picture.size(), QSize(64, 48));
  EXPECT_EQ(Picture.format(), pf24bit);
  ExpectNear(Bytes(Picture, 4, 4), {20, 10, 250});
  ExpectNear(Bytes(Picture, 60, 40), {90, 200, 30});
}

TEST_F(JpegImage, DecodesCmykPicturesTo24BitsBlueGreenRed) {
  const QRgb Red = qRgb(220, 30, 40), Blue = qRgb(20, 160, 230);
  struct {
    const char* Fault;
    std::string Bytes;
  } Cases[] = {
      // Print tools save CMYK as YCCK, inverted, with Adobe's marker.
      {"imagemagick_ycck_unsupported_conversion", ReadFixture("skin/ImageMagickCmyk.jpg")},
      {"adobe_cmyk_unsupported_conversion", EncodeCmykJpeg(320, 240, Red, Blue, true)},
      {"plain_cmyk_taken_as_inverted", EncodeCmykJpeg(320, 240, Red, Blue, false)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Fault);
    // Catches a fixture that could not be read, which would otherwise look like a decoding fault.
    ASSERT_FALSE(Case.Bytes.empty());
    QImage Picture;
    ASSERT_NO_THROW(Picture = LoadJpegBitmap(Write("cmyk.jpg", Case.Bytes)));
    EXPECT_EQ(Picture.size(), QSize(320, 240));
    EXPECT_EQ(Picture.format(), pf24bit);
    ExpectNear(Bytes(Picture, 30, 30), {40, 30, 220});
    ExpectNear(Bytes(Picture, 290, 200), {230, 160, 20});
  }
}

TEST_F(JpegImage, DecodesAGreyPictureTo24Bits) {
  // 17 x 9 fills neither whole 8 x 8 blocks nor a row length divisible by 4, so partial blocks and
  // row padding are both exercised.
  const std::string Path = Write("grey.jpg", EncodeJpeg(17, 9, 1, qRgb(40, 40, 40), qRgb(220, 220, 220)));
  const QImage Picture = LoadJpegBitmap(Path);
  EXPECT_EQ(Picture.size(), QSize(17, 9));
  EXPECT_EQ(Picture.format(), pf24bit);
  ExpectNear(Bytes(Picture, 1, 1), {40, 40, 40});
  ExpectNear(Bytes(Picture, 15, 7), {220, 220, 220});
}

TEST_F(JpegImage, FailuresNameTheFileAndTheReason) {
  const std::string Good = EncodeJpeg(64, 64, 3, qRgb(250, 10, 20), qRgb(30, 200, 90));
  std::string HugeHeader = EncodeJpeg(8, 8, 3, qRgb(1, 2, 3), qRgb(4, 5, 6));
  // The frame header (SOF0) gives the height and width after its length
  // and precision: make it claim 65000 x 65000.
  const size_t Frame = HugeHeader.find("\xFF\xC0");
  ASSERT_NE(Frame, std::string::npos);
  // Two marker bytes, two length bytes and one precision byte put the height at offset 5, with the
  // width right after it. 0xFDE8 is 253 * 256 + 232 = 65000, still under libjpeg's own limit of
  // 65500 per side.
  HugeHeader.replace(Frame + 5, 4, "\xFD\xE8\xFD\xE8");

  struct {
    const char* Name;
    std::string FileName;  // empty: write Content under "picture.jpg"
    std::string Content;
    std::string Message;  // what the message must contain
  } Cases[] = {
      {"missing_file", "missing.jpg", "", "cannot be opened: No such file or directory."},
      {"folder", ".", "", "cannot be opened: Is a directory."},
      {"truncated_file", "", Good.substr(0, Good.size() / 2), "cannot be read: Premature end of JPEG file."},
      {"not_a_jpeg", "", "BM this is a bitmap, honest", "cannot be read: Not a JPEG file"},
      {"empty_file", "", "", "cannot be read: "},
      {"header_claims_a_huge_picture", "", HugeHeader, "cannot be read: the picture is too large."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The empty_file case has neither name nor content, so it lands here and writes a file of zero
    // bytes.
    const std::string Path = Case.FileName.empty() ? Write("picture.jpg", Case.Content)
                                                   : Folder.filePath(QString::fromStdString(Case.FileName)).toStdString();
    try {
      LoadJpegBitmap(Path);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find("The picture \"" + Path + "\""), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(Case.Message), std::string::npos) << E.Message();
    }
  }
}

TEST_F(JpegImage, CorruptDataInTheMiddleIsAFailure) {
  // libjpeg only warns about corrupt entropy data and decodes on; a broken
  // skin must not be shown as if it were whole.
  std::string Bytes = EncodeJpeg(64, 64, 3, qRgb(250, 10, 20), qRgb(30, 200, 90));
  // The scan header of a three-component picture takes 14 bytes with its marker, so offset 40
  // falls 26 bytes into the entropy data. The bytes put there are the end-of-image marker, which
  // cuts the scan short.
  const size_t Scan = Bytes.find("\xFF\xDA");
  ASSERT_NE(Scan, std::string::npos);
  // A marker that does not belong inside the scan data.
  Bytes.replace(Scan + 40, 2, "\xFF\xD9");
  EXPECT_THROW(LoadJpegBitmap(Write("corrupt.jpg", Bytes)), EInvalidGraphic);
}

}  // namespace
