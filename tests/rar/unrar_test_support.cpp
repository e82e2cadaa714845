#include "unrar_test_support.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/writers/rar4_writer.h"

namespace fs = std::filesystem;

namespace rartest {

std::string Library::path() { return std::string(SUPPORT_FILES_DIR) + "/UnRAR.dll"; }

const Library& Library::get() {
  // The static is built once. A failed load is stored as text instead of thrown in here, because a
  // throwing initializer would run again on the next call; this way later calls throw the same
  // message without another dlopen.
  static const Library library = [] {
    Library lib;
    lib.handle = ::dlopen(path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
      lib.error = ::dlerror();
      return lib;
    }
    // A missing symbol does not end the lookup: its name is appended to error, so a single message
    // lists them all.
    auto resolve = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib.handle, name));
      if (fn == nullptr) lib.error += std::string("missing ") + name + "; ";
    };
    resolve(lib.openArchive, "RAROpenArchive");
    resolve(lib.closeArchive, "RARCloseArchive");
    resolve(lib.readHeader, "RARReadHeader");
    resolve(lib.processFile, "RARProcessFile");
    resolve(lib.setProcessDataProc, "RARSetProcessDataProc");
    resolve(lib.setChangeVolProc, "RARSetChangeVolProc");
    resolve(lib.setPassword, "RARSetPassword");
    return lib;
  }();
  if (!library.error.empty()) throw std::runtime_error("UnRAR.dll: " + library.error);
  return library;
}

CallbackLog& callbackLog() {
  static CallbackLog log;
  return log;
}

std::vector<std::string> CallbackLog::notified() const {
  std::vector<std::string> names;
  for (const auto& [mode, name] : volumeEvents) {
    if (mode == RAR_VOL_NOTIFY) names.push_back(name);
  }
  return names;
}

int CallbackLog::asks() const {
  return static_cast<int>(std::count_if(volumeEvents.begin(), volumeEvents.end(),
                                        [](const auto& e) { return e.first == RAR_VOL_ASK; }));
}

int recordVolume(char* name, int mode) {
  CallbackLog& log = callbackLog();
  // Logged before the ASK branch can overwrite the buffer, so the log keeps the name the library
  // asked for, not the replacement.
  log.volumeEvents.emplace_back(mode, name);
  if (mode == RAR_VOL_ASK) {
    if (!log.askRewrite.empty()) {
      std::snprintf(name, RAR_VOL_NAME_BUFFER, "%s", log.askRewrite.c_str());
    }
    return log.askAnswer;
  }
  return log.notifyAnswer;
}

int recordData(unsigned char*, int size) {
  CallbackLog& log = callbackLog();
  log.bytes += static_cast<uint64_t>(size);
  ++log.blocks;
  // The block is counted before the comparison, so cancelAtBlock = 1 refuses the very first block.
  // The default of -1 never equals a count, so nothing is refused.
  return log.blocks == log.cancelAtBlock ? 0 : 1;
}

const EntryResult* RunResult::find(const std::string& name) const {
  // The result points into entries and is valid only while this RunResult is unchanged. With
  // duplicate names the first one is returned.
  for (const EntryResult& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

::testing::AssertionResult firstFailureIs(const RunResult& run, const std::string& name, int code) {
  // Only the first failing entry decides: a matching failure further on does not help if another
  // entry failed before it.
  for (const EntryResult& e : run.entries) {
    if (e.result == RAR_SUCCESS) continue;
    if (e.name == name && e.result == code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the first entry to fail is " << e.name << " with " << e.result
                                         << ", not " << name << " with " << code;
  }
  return ::testing::AssertionFailure() << "no entry failed; " << name << " should have, with " << code;
}

RunResult runArchive(const std::string& archive, const RunOptions& options) {
  const Library& lib = Library::get();
  CallbackLog& log = callbackLog();
  log.volumeEvents.clear();
  log.bytes = 0;
  log.blocks = 0;

  RunResult run;
  // One byte more than the library is told about, so the buffer exists even for a size of 0.
  std::vector<char> comment(options.commentBufferSize + 1, '\0');
  RAROpenArchiveData open{};
  open.ArcName = archive.c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  open.CmtBuf = comment.data();
  open.CmtBufSize = options.commentBufferSize;
  void* handle = lib.openArchive(&open);
  run.openResult = static_cast<int>(open.OpenResult);
  run.commentState = open.CmtState;
  run.comment.assign(comment.data(), open.CmtSize);
  // After a failed open endCode is still -1 and entries is empty, so the reason is found in
  // openResult alone.
  if (handle == nullptr) return run;
  if (options.callbacks) {
    lib.setChangeVolProc(handle, &recordVolume);
    lib.setProcessDataProc(handle, &recordData);
  }
  for (;;) {
    EntryResult entry;
    const int rc = lib.readHeader(handle, &entry.header);
    // The normal end also leaves here, as RAR_END_ARCHIVE; endCode is what tells it from a damaged
    // or missing header.
    if (rc != RAR_SUCCESS) {
      run.endCode = rc;
      break;
    }
    entry.name = entry.header.FileName;
    const bool skip = std::find(options.skip.begin(), options.skip.end(), entry.name) != options.skip.end();
    // log.bytes runs on over the whole archive, so an entry's share is a difference: 100 before
    // and 350 after give 250.
    const uint64_t before = log.bytes;
    std::string dest = options.destination;
    entry.result = lib.processFile(handle, skip ? RAR_SKIP : options.operation,
                                   dest.empty() ? nullptr : dest.data(), nullptr);
    entry.bytes = log.bytes - before;
    // A folder that is already there (made for an earlier file inside it)
    // is reported, and callers take it as done.
    if (entry.result == RAR_ECREATE && (entry.header.Flags & RAR_HDR_DIRECTORY) == RAR_HDR_DIRECTORY &&
        !options.destination.empty() && std::filesystem::is_directory(options.destination + "/" + entry.name))
      entry.result = RAR_SUCCESS;
    // Stored before the stop check, so with stopOnFailure the failing entry is entries.back().
    run.entries.push_back(entry);
    if (entry.result != RAR_SUCCESS && options.stopOnFailure) {
      run.endCode = entry.result;
      break;
    }
  }
  lib.closeArchive(handle);
  return run;
}

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, which is why pattern must be a writable string
  // and is kept as the path afterwards.
  std::string pattern = (fs::temp_directory_path() / "rar-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when something cannot be removed.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string fixture(const std::string& name) { return std::string(TEST_FIXTURES_DIR) + "/rar/" + name; }

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a test for an empty file has to
  // check separately that it exists.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::vector<std::string> listTree(const std::string& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error_code overloads a root that does not exist gives the end iterator, and so an
  // empty list instead of an exception.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = it->path().lexically_relative(root).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int runCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // -1 lies outside the exit statuses 0 to 255, so a shell that did not start or was ended by a
  // signal cannot pass for one that returned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string sha256Prefix(const std::string& path) {
  std::string out;
  // The quotes let the path hold spaces, but it must not contain a single quote itself. A failed
  // command gives an empty string, which matches no expected prefix.
  if (runCommand("sha256sum '" + path + "'", out) != 0) return {};
  return out.substr(0, 16);
}

uint32_t crcOfFile(const std::string& path) {
  const std::string data = readFile(path);
  return rar4::crc32(0, data.data(), data.size());
}

bool commandExists(const std::string& name) {
  std::string out;
  return runCommand("command -v " + name + " >/dev/null 2>&1", out) == 0;
}

}  // namespace rartest
