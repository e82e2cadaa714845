// The seven C entry points. Each one keeps exceptions from crossing into
// the caller, which may be C or a different C++ runtime.
#include "rar/unrar.h"

#include <new>

#include "rar/archive_handle.h"

using unrar::ArchiveHandle;

namespace {

ArchiveHandle* fromHandle(void* handle) { return static_cast<ArchiveHandle*>(handle); }

}  // namespace

extern "C" {

// OpenResult is written on the normal path and in both handlers, so the caller gets a code however
// open() ends; without a record there is nowhere to put one, and the answer is just NULL.
UNRAR_API void* UNRAR_CALL RAROpenArchive(struct RAROpenArchiveData* data) {
  if (data == nullptr) return nullptr;
  int result = RAR_SUCCESS;
  try {
    std::unique_ptr<ArchiveHandle> handle = ArchiveHandle::open(data, &result);
    data->OpenResult = static_cast<uint32_t>(result);
    // Ownership leaves the unique_ptr here: the caller now holds a bare pointer that
    // RARCloseArchive must delete. An empty pointer from open() becomes the NULL answer.
    return handle.release();
  } catch (const std::bad_alloc&) {
    data->OpenResult = RAR_NO_MEMORY;
  } catch (...) {
    data->OpenResult = RAR_BAD_DATA;
  }
  return nullptr;
}

UNRAR_API int UNRAR_CALL RARCloseArchive(void* handle) {
  if (handle == nullptr) return RAR_ECLOSE;
  // This ends the handle's life, so the caller must not pass it to any entry point again.
  delete fromHandle(handle);
  return RAR_SUCCESS;
}

UNRAR_API int UNRAR_CALL RARReadHeader(void* handle, struct RARHeaderData* header) {
  if (handle == nullptr || header == nullptr) return RAR_BAD_CALL;
  try {
    return fromHandle(handle)->readHeader(header);
  } catch (const std::bad_alloc&) {
    // This handler has to come before the catch-all, which would otherwise report a lack of memory
    // as damaged data.
    return RAR_NO_MEMORY;
  } catch (...) {
    return RAR_BAD_DATA;
  }
}

UNRAR_API int UNRAR_CALL RARProcessFile(void* handle, int operation, char* destPath, char* destName) {
  if (handle == nullptr) return RAR_BAD_CALL;
  try {
    return fromHandle(handle)->processFile(operation, destPath, destName);
  } catch (const std::bad_alloc&) {
    return RAR_NO_MEMORY;
  } catch (...) {
    return RAR_BAD_DATA;
  }
}

UNRAR_API void UNRAR_CALL RARSetProcessDataProc(void* handle, RARProcessDataFn proc) {
  // With no result to return, a NULL handle is simply ignored, here and in the two setters below.
  if (handle != nullptr) fromHandle(handle)->setDataCallback(proc);
}

UNRAR_API void UNRAR_CALL RARSetChangeVolProc(void* handle, RARChangeVolFn proc) {
  if (handle != nullptr) fromHandle(handle)->setVolumeCallback(proc);
}

UNRAR_API void UNRAR_CALL RARSetPassword(void* handle, const char* password) {
  if (handle == nullptr) return;
  try {
    fromHandle(handle)->setPassword(password);
  } catch (...) {
  }
}

}  // extern "C"
