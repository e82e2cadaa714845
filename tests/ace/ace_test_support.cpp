/*
 * Runs the ACE library's list, test and extract calls for a Session and turns what the library
 * reports into lines of text. Each run registers the callbacks below, then makes one library call.
 * While it lasts, the callbacks append to the session's events and return its hook's answer, or
 * "go on" when no hook is set. The query methods then search those events by prefix.
 */
#include "ace_test_support.h"

#include "DynamicLibrary.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace acetest {

namespace {

// The session of the run in progress, through which the callbacks find their test. It is null
// between runs and there is only one, so runs must not nest or overlap.
Session* current = nullptr;

std::string name(const AceFileData* f) { return f != nullptr && f->Name != nullptr ? f->Name : ""; }

int32_t UNACE_CALL onState(AceStateRecord* r) {
  std::string e = "state " + std::to_string(r->Code) + " op " + std::to_string(r->Operation);
  if (r->Kind == ACE_KIND_ENTRY) e += " " + name(r->File);
  if (r->Kind == ACE_KIND_ARCHIVE) e += " " + std::string(r->Archive->ArchiveName);
  if (r->Kind == ACE_KIND_CHECKSUM) e += " " + name(r->File) + " ok=" + std::to_string(r->Detail.ChecksumOk);
  // Progress reports are left out of the events but still reach the hook below, so a test can
  // count them or cancel on them.
  if (r->Kind != ACE_KIND_PROGRESS) current->events.push_back(e);
  return current->onState ? current->onState(*r) : ACE_ANSWER_GO_ON;
}

int32_t UNACE_CALL onError(AceErrorRecord* r) {
  std::string e = "error " + std::to_string(r->Kind) + " " + std::to_string(r->Code);
  if (r->Kind == ACE_KIND_ENTRY) e += " " + name(r->File);
  if (r->Kind == ACE_KIND_ARCHIVE) e += " " + std::string(r->Archive->ArchiveName);
  current->events.push_back(e);
  return current->onError ? current->onError(*r) : ACE_ANSWER_GO_ON;
}

int32_t UNACE_CALL onRequest(AceRequestRecord* r) {
  std::string e = "request " + std::to_string(r->Code);
  if (r->Kind == ACE_KIND_ENTRY) e += " " + name(r->File);
  current->events.push_back(e);
  return current->onRequest ? current->onRequest(*r) : ACE_ANSWER_GO_ON;
}

int32_t UNACE_CALL onInfo(AceInfoRecord*) { return ACE_ANSWER_GO_ON; }

template <class F>
F bind(void* handle, const char* symbol) {
  return reinterpret_cast<F>(FindTestSymbol(handle, symbol));
}

// List, test and extract share one signature, so any of them can be passed as entry. Events are
// not cleared here: a second run on the same session appends to the first's.
int32_t runWith(Session& s, const std::string& archive, const std::string& destination,
                decltype(&ACEExtract) entry) {
  AceInitData init{};
  init.InfoCallback = onInfo;
  init.ErrorCallback = onError;
  init.RequestCallback = onRequest;
  init.StateCallback = onState;
  library().init(&init);
  AceExtractData x{};
  x.DestinationDir = destination.c_str();
  x.Password = s.password.c_str();
  current = &s;
  const int32_t rc = entry(archive.c_str(), &x);
  current = nullptr;
  return rc;
}

}  // namespace

const Library& library() {
  // A function-local static, so the library is loaded on first use and the same entry points serve
  // every later call.
  static const Library lib = [] {
    void* h = LoadTestLibrary(std::string(SUPPORT_FILES_DIR) + "/UNACEV2.DLL");
    return Library{bind<decltype(&ACEInitDll)>(h, "ACEInitDll"),
                   bind<decltype(&ACEReadArchiveData)>(h, "ACEReadArchiveData"),
                   bind<decltype(&ACEList)>(h, "ACEList"), bind<decltype(&ACETest)>(h, "ACETest"),
                   bind<decltype(&ACEExtract)>(h, "ACEExtract")};
  }();
  return lib;
}

int32_t Session::extract(const std::string& archive, const std::string& destination) {
  return runWith(*this, archive, destination, library().extract);
}
int32_t Session::test(const std::string& archive, const std::string& destination) {
  return runWith(*this, archive, destination, library().test);
}
int32_t Session::list(const std::string& archive) { return runWith(*this, archive, "", library().list); }

std::vector<std::string> Session::entries() const {
  std::vector<std::string> out;
  const std::string prefix = "state 1040 op ";
  // The 2 skips a one-digit operation and its space: "state 1040 op 3 t" has a 14-character
  // prefix, so the name starts at 16.
  for (const auto& e : events)
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size() + 2));
  return out;
}

bool Session::saw(const std::string& prefix) const {
  for (const auto& e : events)
    if (e.rfind(prefix, 0) == 0) return true;
  return false;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
  // The path is UTF-8, as the library's names are (Windows' narrow paths
  // are in the system code page).
  std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fixture(const std::string& name) { return std::string(TEST_FIXTURES_DIR) + "/ace/" + name; }

}  // namespace acetest
