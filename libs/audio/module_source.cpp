/*
 * Turns a stretch of a file, or a block of memory, into a libopenmpt module. For a file, the
 * stretch becomes a window whose read, seek and tell callbacks translate window positions into
 * file offsets, so libopenmpt never sees the bytes around it. Both ways in check their arguments,
 * load libopenmpt before touching its calls, and return either a module or a BASS error.
 */
#include "audio/module_source.h"

#include "audio/bass.h"

#include "audio/system_libraries.h"
#include "common/file_system.h"

namespace {

// The part of an open file that holds the module: libopenmpt sees it as a
// whole file of its own.
struct FileWindow {
  const files::File* File = nullptr;
  int64_t Start = 0;
  int64_t Size = 0;
  int64_t Position = 0;  // relative to Start
  // A read callback returns 0 both at the end and on failure; this flag lets OpenModuleFile tell
  // the two apart afterwards.
  bool ReadFailed = false;
};

size_t ReadWindow(void* Stream, void* Destination, size_t Bytes) {
  auto* W = static_cast<FileWindow*>(Stream);
  const int64_t Left = W->Size - W->Position;
  if (Left <= 0) return 0;
  // Left is positive here, so the unsigned comparison is sound. With 100 bytes left, a request for
  // 4096 becomes 100.
  if (static_cast<uint64_t>(Bytes) > static_cast<uint64_t>(Left)) Bytes = static_cast<size_t>(Left);
  const int64_t Got = files::readAt(*W->File, static_cast<uint64_t>(W->Start + W->Position), Destination, Bytes);
  if (Got < 0) {
    W->ReadFailed = true;
    return 0;
  }
  W->Position += Got;
  return static_cast<size_t>(Got);
}

int SeekWindow(void* Stream, int64_t Offset, int Whence) {
  auto* W = static_cast<FileWindow*>(Stream);
  int64_t Base = 0;
  switch (Whence) {
    case OPENMPT_STREAM_SEEK_SET: Base = 0; break;
    case OPENMPT_STREAM_SEEK_CUR: Base = W->Position; break;
    case OPENMPT_STREAM_SEEK_END: Base = W->Size; break;
    default: return -1;
  }
  // Both stay far below the limits of int64_t: a window is at most 4 GiB.
  if (Offset < -Base || Offset > W->Size - Base) return -1;
  // With Size 1000 and Position 200, a relative seek may go from -200 to 800. Landing exactly on
  // Size is allowed; the next read then returns 0.
  W->Position = Base + Offset;
  return 0;
}

int64_t TellWindow(void* Stream) { return static_cast<FileWindow*>(Stream)->Position; }

int32_t ErrorOf(int OpenmptError) {
  return OpenmptError == OPENMPT_ERROR_OUT_OF_MEMORY ? BASS_ERROR_MEM : BASS_ERROR_FORMAT;
}

}  // namespace

ModuleOpenResult OpenModuleFile(const char* Path, uint32_t Offset, uint32_t Length) {
  if (!Path) return {nullptr, BASS_ERROR_ILLPARAM};
  if (!LoadOpenmpt()) return {nullptr, BASS_ERROR_NOTAVAIL};
  // A FIFO, a device or a folder is refused at once, never waited on.
  uint64_t Length64 = 0;
  const files::File File = files::openRegularFile(Path, &Length64);
  if (!File.isOpen()) return {nullptr, BASS_ERROR_FILEOPEN};
  const int64_t FileSize = static_cast<int64_t>(Length64);
  const int64_t Start = Offset;
  const int64_t Size = Length == 0 ? FileSize - Start : static_cast<int64_t>(Length);
  // In a file of 1000 bytes, Offset 200 with Length 0 gives 800 bytes, while Offset 1200 is
  // refused. Offset 1000 with Length 0 passes as an empty window and is left to libopenmpt to
  // judge.
  if (Start > FileSize || Size < 0 || Size > FileSize - Start) return {nullptr, BASS_ERROR_FILEOPEN};
  FileWindow Window{&File, Start, Size, 0, false};
  const openmpt_stream_callbacks Callbacks{ReadWindow, SeekWindow, TellWindow};
  int Error = OPENMPT_ERROR_OK;
  const OpenmptCalls& Mpt = Openmpt();
  // libopenmpt reads all it needs during this call, so the window and the file can be locals that
  // end with the function.
  openmpt_module* Module = Mpt.openmpt_module_create2(Callbacks, &Window, Mpt.openmpt_log_func_silent, nullptr,
                                                      Mpt.openmpt_error_func_store, nullptr, &Error, nullptr, nullptr);
  if (Module) return {Module, BASS_OK};
  // A failed read outranks libopenmpt's own error, which would otherwise make a disk problem look
  // like a bad format.
  return {nullptr, Window.ReadFailed ? BASS_ERROR_FILEOPEN : ErrorOf(Error)};
}

ModuleOpenResult OpenModuleMemory(const void* Data, uint32_t Length) {
  if (!Data || Length == 0) return {nullptr, BASS_ERROR_ILLPARAM};
  if (!LoadOpenmpt()) return {nullptr, BASS_ERROR_NOTAVAIL};
  int Error = OPENMPT_ERROR_OK;
  const OpenmptCalls& Mpt = Openmpt();
  openmpt_module* Module =
      Mpt.openmpt_module_create_from_memory2(Data, Length, Mpt.openmpt_log_func_silent, nullptr,
                                             Mpt.openmpt_error_func_store, nullptr, &Error, nullptr, nullptr);
  if (Module) return {Module, BASS_OK};
  return {nullptr, ErrorOf(Error)};
}
