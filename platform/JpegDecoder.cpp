#include "platform/JpegDecoder.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr unsigned kBgrBytes = 3;
constexpr unsigned kCmykBytes = 4;
constexpr unsigned kFullInk = 255;

// Everything libjpeg touches is plain data: the error manager longjmps back
// into the two decoding steps below, and no C++ object with a destructor
// may live in the frames it jumps over.
struct TJpegErrorManager {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

struct TJpegDecoder {
  jpeg_decompress_struct Info;
  TJpegErrorManager Error;
};

extern "C" void JpegErrorExit(j_common_ptr Info) {
  auto* Error = reinterpret_cast<TJpegErrorManager*>(Info->err);
  Info->err->format_message(Info, Error->Message);
  std::longjmp(Error->Jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr Info, int Level) {
  // Level -1 is a warning: damaged or cut data, decoded on as grey rows.
  if (Level < 0) JpegErrorExit(Info);
}

bool IsCmyk(J_COLOR_SPACE Space) { return Space == JCS_CMYK || Space == JCS_YCCK; }

bool BeginDecode(TJpegDecoder* D, FILE* File) {
  if (setjmp(D->Error.Jump)) return false;
  jpeg_create_decompress(&D->Info);
  jpeg_stdio_src(&D->Info, File);
  jpeg_read_header(&D->Info, TRUE);
  // libjpeg turns YCCK into CMYK, but CMYK into nothing else.
  D->Info.out_color_space = IsCmyk(D->Info.jpeg_color_space) ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&D->Info);
  return true;
}

// One CMYK row into blue, green, red. Adobe's tools store the values
// inverted (255: no ink), and the Adobe marker is how a file says so.
void CmykToBgr(const unsigned char* Cmyk, unsigned char* Bgr, unsigned Width, bool Inverted) {
  for (unsigned X = 0; X < Width; ++X, Cmyk += kCmykBytes, Bgr += kBgrBytes) {
    auto Clear = [&](unsigned I) { return Inverted ? Cmyk[I] : kFullInk - Cmyk[I]; };
    const unsigned Black = Clear(3);
    Bgr[0] = static_cast<unsigned char>(Clear(2) * Black / kFullInk);
    Bgr[1] = static_cast<unsigned char>(Clear(1) * Black / kFullInk);
    Bgr[2] = static_cast<unsigned char>(Clear(0) * Black / kFullInk);
  }
}

// Cmyk: a row of Width * 4 bytes for a CMYK picture, else null.
bool DecodeRows(TJpegDecoder* D, const TJpegTarget* Target, unsigned char* Cmyk) {
  if (setjmp(D->Error.Jump)) return false;
  jpeg_start_decompress(&D->Info);
  const bool Inverted = D->Info.saw_Adobe_marker;
  while (D->Info.output_scanline < D->Info.output_height) {
    const unsigned Y = D->Info.output_scanline;
    unsigned char* Out = Target->Row(Y);
    JSAMPROW Row = Cmyk ? Cmyk : Out;
    if (jpeg_read_scanlines(&D->Info, &Row, 1) != 1) {
      // A file source never suspends; no progress means broken data.
      std::snprintf(D->Error.Message, sizeof D->Error.Message, "Premature end of JPEG file");
      return false;
    }
    if (Cmyk) CmykToBgr(Cmyk, Out, D->Info.output_width, Inverted);
  }
  jpeg_finish_decompress(&D->Info);
  return true;
}

struct TDecoderGuard {
  TJpegDecoder* D;
  FILE* File;
  ~TDecoderGuard() {
    // Destroying a decoder that was never created is safe: its memory
    // manager pointer is still null.
    jpeg_destroy_decompress(&D->Info);
    if (File) std::fclose(File);
  }
};

// The file, if it is a plain file; else null with errno set.
FILE* OpenPlainFile(const std::string& Path) {
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Handle < 0) return nullptr;
  struct stat Info;
  int Error = 0;
  if (::fstat(Handle, &Info) != 0)
    Error = errno;
  else if (!S_ISREG(Info.st_mode))
    // A folder fails to read, and a pipe could block for ever.
    Error = S_ISDIR(Info.st_mode) ? EISDIR : EINVAL;
  FILE* File = Error == 0 ? ::fdopen(Handle, "rb") : nullptr;
  if (!File) {
    if (Error == 0) Error = errno;
    ::close(Handle);
    errno = Error;
  }
  return File;
}

}  // namespace

TJpegOutcome DecodeJpegFile(const std::string& Path, const TJpegTarget& Target) {
  FILE* File = OpenPlainFile(Path);
  if (!File) return {TJpegOutcome::CannotOpen, std::strerror(errno)};

  TJpegDecoder D;
  std::memset(&D, 0, sizeof D);
  D.Info.err = jpeg_std_error(&D.Error.Pub);
  D.Error.Pub.error_exit = JpegErrorExit;
  D.Error.Pub.emit_message = JpegEmitMessage;
  TDecoderGuard Guard{&D, File};

  if (!BeginDecode(&D, File)) return {TJpegOutcome::CannotRead, D.Error.Message};
  const unsigned Width = D.Info.output_width;
  const unsigned Height = D.Info.output_height;
  if (static_cast<unsigned long long>(Width) * Height > kMaxJpegPixels)
    return {TJpegOutcome::CannotRead, "the picture is too large"};
  if (std::string Refused = Target.Begin(Width, Height); !Refused.empty())
    return {TJpegOutcome::CannotRead, std::move(Refused)};
  std::vector<unsigned char> Cmyk;
  if (D.Info.out_color_space == JCS_CMYK) Cmyk.resize(static_cast<size_t>(Width) * kCmykBytes);
  if (!DecodeRows(&D, &Target, Cmyk.empty() ? nullptr : Cmyk.data())) return {TJpegOutcome::CannotRead, D.Error.Message};
  return {};
}

std::string JpegFailureSentence(const std::string& Shown, const TJpegOutcome& Outcome) {
  const char* What = Outcome.Kind == TJpegOutcome::CannotOpen ? " cannot be opened: " : " cannot be read: ";
  return "The picture \"" + Shown + "\"" + What + Outcome.Reason + ".";
}
