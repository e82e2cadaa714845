#include "platform/JpegImage.h"

#include "platform/SysUtils.h"

QImage LoadJpegBitmap(const std::string& FileName) {
  QImage Image;
  if (!Image.load(QString::fromStdString(FileName), "JPEG"))
    throw Exception("The picture \"" + FileName + "\" cannot be read.");
  return Image.convertToFormat(QImage::Format_BGR888);
}
