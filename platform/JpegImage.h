#pragma once
// JPEG pictures, decoded with libjpeg.

#include "platform/SysUtils.h"

#include <QImage>
#include <string>

// A picture whose data cannot be decoded.
class EInvalidGraphic : public Exception { using Exception::Exception; };

// Decodes the JPEG file FileName into a 24-bit picture (three bytes a
// pixel: blue, green, red), with platform/JpegDecoder. A file that cannot
// be opened raises EFOpenError naming the file (as Shown, the path a user
// knows it by) and the reason; damaged or foreign data, including a
// truncated file, raises EInvalidGraphic with libjpeg's own message.
QImage LoadJpegBitmap(const std::string& FileName, const std::string& Shown);
QImage LoadJpegBitmap(const std::string& FileName);
