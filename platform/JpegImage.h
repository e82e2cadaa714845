#pragma once
#include <QImage>
#include <string>

// Decodes a JPEG file into a 24-bit picture; raises Exception on failure.
QImage LoadJpegBitmap(const std::string& FileName);
