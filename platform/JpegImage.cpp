#include "platform/JpegImage.h"

#include "platform/Graphics.h"
#include "platform/JpegDecoder.h"

QImage LoadJpegBitmap(const std::string& FileName, const std::string& Shown) {
  QImage Bitmap;
  const TJpegOutcome Outcome = DecodeJpegFile(
      FileName, {[&](unsigned Width, unsigned Height) -> std::string {
                   Bitmap = QImage(static_cast<int>(Width), static_cast<int>(Height), pf24bit);
                   return Bitmap.isNull() ? "there is not enough memory for the picture" : "";
                 },
                 [&](unsigned Y) { return Bitmap.scanLine(static_cast<int>(Y)); }});
  if (Outcome.Kind == TJpegOutcome::CannotOpen) throw EFOpenError(JpegFailureSentence(Shown, Outcome));
  if (Outcome.Kind == TJpegOutcome::CannotRead) throw EInvalidGraphic(JpegFailureSentence(Shown, Outcome));
  return Bitmap;
}

QImage LoadJpegBitmap(const std::string& FileName) { return LoadJpegBitmap(FileName, FileName); }
