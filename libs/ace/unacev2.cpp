// The five entry points: C on the outside, and no exception ever leaves.
#include "ace/unacev2.h"

#include <cstring>
#include <new>

#include "ace/ace_error.h"
#include "ace/container.h"
#include "ace/extraction.h"

namespace {

// Checks the arguments of the C entry points and passes the work to the ace namespace. ACEInitDll
// fills the callbacks and a settings template kept in file-level state. ACEList, ACETest and
// ACEExtract go through run, which refuses to work before that call and otherwise hands the state
// and an operation code to ace::runArchive. ACEReadArchiveData needs no initialisation and turns
// failures into return codes itself.
bool initialised = false;
ace::CallbackSet callbacks;
AceGlobalData globalTemplate{};

int32_t run(const char* archiveName, const AceExtractData* options, uint32_t operation) {
  if (!initialised || archiveName == nullptr) return ACE_BAD_CALL;
  return ace::runArchive(archiveName, options, operation, callbacks, globalTemplate);
}

}  // namespace

extern "C" {

UNACE_API int32_t UNACE_CALL ACEInitDll(AceInitData* init) {
  if (init == nullptr) return ACE_BAD_CALL;
  callbacks.info = init->InfoCallback;
  callbacks.error = init->ErrorCallback;
  callbacks.request = init->RequestCallback;
  callbacks.state = init->StateCallback;
  // Starting from an empty record keeps fields the init record does not supply, such as
  // DecryptPassword, at zero after a repeated call too.
  globalTemplate = AceGlobalData{};
  globalTemplate.MaxArchiveTestBytes = init->MaxArchiveTestBytes;
  globalTemplate.MaxFileBufSize = init->MaxFileBufSize;
  globalTemplate.CommentBuf = init->CommentBuf;
  globalTemplate.CommentBufSize = init->CommentBufSize;
  globalTemplate.TemporaryDir = init->TemporaryDir;
  initialised = true;
  return ACE_SUCCESS;
}

UNACE_API int32_t UNACE_CALL ACEReadArchiveData(const char* archiveName, AceReadArchiveData* data) {
  if (archiveName == nullptr || data == nullptr) return ACE_BAD_CALL;
  try {
    ace::Volume volume;
    if (!volume.open(archiveName)) return ACE_ERROR_OPEN_ARCHIVE;
    uint64_t next = 0;
    const ace::MainHeader main = ace::readMainHeader(volume, next);
    // Cleared only after the header was read, so a failure up to here leaves the caller's record
    // as it was.
    std::memset(data, 0, sizeof *data);
    ace::describeArchive(main, archiveName, data->Archive);
    return ACE_SUCCESS;
  } catch (const ace::Failure& f) {
    return f.code;
  } catch (const std::bad_alloc&) {
    return ACE_ERROR_MEMORY;
  }
}

UNACE_API int32_t UNACE_CALL ACEList(const char* archiveName, AceExtractData* options) {
  return run(archiveName, options, ACE_OPERATION_LIST);
}

UNACE_API int32_t UNACE_CALL ACETest(const char* archiveName, AceExtractData* options) {
  return run(archiveName, options, ACE_OPERATION_TEST);
}

UNACE_API int32_t UNACE_CALL ACEExtract(const char* archiveName, AceExtractData* options) {
  return run(archiveName, options, ACE_OPERATION_EXTRACT);
}

}  // extern "C"
