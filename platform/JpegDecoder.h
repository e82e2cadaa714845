#pragma once
// The one JPEG decoder of the skin picture, without windows: the installer
// decodes its skin with it, and the packer decodes a skin with it to refuse
// what the installer would refuse. Rows come out as 24 bits a pixel (blue,
// green, red) from every colour space libjpeg reads: grey, YCbCr, RGB, and
// the CMYK and YCCK pictures print tools save (Adobe's marker says whether
// their values are stored inverted).

#include <functional>
#include <string>

// No skin needs more; a forged header must not make us allocate gigabytes.
inline constexpr unsigned long long kMaxJpegPixels = 64ull * 1024 * 1024;

struct TJpegTarget {
  // Told the picture's size once its header is read: the reason it is
  // refused, or empty to go on.
  std::function<std::string(unsigned Width, unsigned Height)> Begin;
  // Where row Y (from the top) goes: Width * 3 bytes. The same buffer may
  // serve every row.
  std::function<unsigned char*(unsigned Y)> Row;
};

struct TJpegOutcome {
  enum TKind { Decoded, CannotOpen, CannotRead };
  TKind Kind = Decoded;
  // Why not: the system's words for a file that cannot be opened, else
  // libjpeg's own (a warning counts: libjpeg decodes damaged or truncated
  // data on with grey rows, and a skin like that is a broken skin), or the
  // target's refusal.
  std::string Reason;
};

// Decodes the JPEG file at Path (a plain file only: a folder or a pipe
// cannot be opened as one).
TJpegOutcome DecodeJpegFile(const std::string& Path, const TJpegTarget& Target);

// The sentence for a picture that did not decode, naming it as Shown.
std::string JpegFailureSentence(const std::string& Shown, const TJpegOutcome& Outcome);
