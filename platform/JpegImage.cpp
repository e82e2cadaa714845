#include "platform/JpegImage.h"

#include "platform/Graphics.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

// No skin needs more; a forged header must not make us allocate gigabytes.
constexpr unsigned long long MaxPixels = 64ull * 1024 * 1024;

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
  // Level -1 is a warning. libjpeg decodes a truncated or corrupt file on
  // with grey rows and only warns; a skin like that is a broken skin.
  if (Level < 0) JpegErrorExit(Info);
}

bool BeginDecode(TJpegDecoder* D, const unsigned char* Data, unsigned long Size) {
  if (setjmp(D->Error.Jump)) return false;
  jpeg_create_decompress(&D->Info);
  jpeg_mem_src(&D->Info, Data, Size);
  jpeg_read_header(&D->Info, TRUE);
  D->Info.out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&D->Info);
  return true;
}

bool DecodeRows(TJpegDecoder* D, unsigned char* Bits, long Stride) {
  if (setjmp(D->Error.Jump)) return false;
  jpeg_start_decompress(&D->Info);
  while (D->Info.output_scanline < D->Info.output_height) {
    JSAMPROW Row = Bits + static_cast<long>(D->Info.output_scanline) * Stride;
    if (jpeg_read_scanlines(&D->Info, &Row, 1) != 1) {
      // A memory source never suspends; no progress means broken data.
      std::snprintf(D->Error.Message, sizeof D->Error.Message, "Premature end of JPEG file");
      return false;
    }
  }
  jpeg_finish_decompress(&D->Info);
  return true;
}

struct TDecoderGuard {
  TJpegDecoder* D;
  ~TDecoderGuard() { jpeg_destroy_decompress(&D->Info); }
};

[[noreturn]] void CannotOpen(const std::string& FileName, int Error) {
  throw EFOpenError("The picture \"" + FileName + "\" cannot be opened: " + std::strerror(Error) + ".");
}

std::string ReadPictureFile(const std::string& FileName) {
  const int Handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Handle < 0) CannotOpen(FileName, errno);
  struct stat Info;
  if (::fstat(Handle, &Info) != 0) {
    const int Error = errno;
    ::close(Handle);
    CannotOpen(FileName, Error);
  }
  // Only a plain file: a folder fails to read, and a pipe could block for ever.
  if (!S_ISREG(Info.st_mode)) {
    ::close(Handle);
    CannotOpen(FileName, S_ISDIR(Info.st_mode) ? EISDIR : EINVAL);
  }
  std::string Data(static_cast<size_t>(Info.st_size), '\0');
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t Count = ::read(Handle, Data.data() + Done, Data.size() - Done);
    if (Count < 0 && errno == EINTR) continue;
    if (Count < 0) {
      const int Error = errno;
      ::close(Handle);
      CannotOpen(FileName, Error);
    }
    if (Count == 0) break;  // the file shrank under us: decode what is there
    Done += static_cast<size_t>(Count);
  }
  ::close(Handle);
  Data.resize(Done);
  return Data;
}

}  // namespace

QImage LoadJpegBitmap(const std::string& FileName) {
  const std::string Data = ReadPictureFile(FileName);
  auto Failed = [&](const char* Reason) {
    return EInvalidGraphic("The picture \"" + FileName + "\" cannot be read: " + Reason + ".");
  };

  TJpegDecoder D;
  std::memset(&D, 0, sizeof D);
  D.Info.err = jpeg_std_error(&D.Error.Pub);
  D.Error.Pub.error_exit = JpegErrorExit;
  D.Error.Pub.emit_message = JpegEmitMessage;
  // Destroying a decoder that was never created is safe: its memory
  // manager pointer is still null.
  TDecoderGuard Guard{&D};

  if (!BeginDecode(&D, reinterpret_cast<const unsigned char*>(Data.data()),
                   static_cast<unsigned long>(Data.size())))
    throw Failed(D.Error.Message);

  const JDIMENSION Width = D.Info.output_width;
  const JDIMENSION Height = D.Info.output_height;
  if (static_cast<unsigned long long>(Width) * Height > MaxPixels) throw Failed("the picture is too large");

  QImage Bitmap(static_cast<int>(Width), static_cast<int>(Height), pf24bit);
  if (Bitmap.isNull()) throw Failed("there is not enough memory for the picture");
  if (!DecodeRows(&D, Bitmap.bits(), static_cast<long>(Bitmap.bytesPerLine()))) throw Failed(D.Error.Message);
  return Bitmap;
}
