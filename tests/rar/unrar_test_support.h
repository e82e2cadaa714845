// Shared helpers for the RAR library tests: the library loaded the way the
// installer loads it, callback recording, temporary folders, file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rar/unrar.h"

namespace rartest {

// UnRAR.dll from the support folder, opened with dlopen(RTLD_NOW |
// RTLD_LOCAL) by absolute path and its seven entry points looked up by name.
struct Library {
  void* handle = nullptr;
  std::string error;
  void* (*openArchive)(RAROpenArchiveData*) = nullptr;
  int (*closeArchive)(void*) = nullptr;
  int (*readHeader)(void*, RARHeaderData*) = nullptr;
  int (*processFile)(void*, int, char*, char*) = nullptr;
  void (*setProcessDataProc)(void*, RARProcessDataFn) = nullptr;
  void (*setChangeVolProc)(void*, RARChangeVolFn) = nullptr;
  void (*setPassword)(void*, const char*) = nullptr;

  static const Library& get();
  static std::string path();
};

// The callbacks are plain C function pointers without user data, so what
// they see goes to one global log, reset by each run.
struct CallbackLog {
  std::vector<std::pair<int, std::string>> volumeEvents;  // (mode, name)
  std::string askRewrite;  // written into the ASK buffer when not empty
  int askAnswer = 1;
  int notifyAnswer = 1;
  uint64_t bytes = 0;
  int blocks = 0;
  int cancelAtBlock = -1;  // answer 0 at this block (1-based)

  std::vector<std::string> notified() const;
  int asks() const;
};
CallbackLog& callbackLog();
int recordVolume(char* name, int mode);
int recordData(unsigned char* addr, int size);

struct EntryResult {
  std::string name;
  RARHeaderData header{};
  int result = -1;
  uint64_t bytes = 0;  // reported through the data callback
};

struct RunResult {
  int openResult = -1;
  uint32_t commentState = 0;
  std::string comment;
  std::vector<EntryResult> entries;
  int endCode = -1;  // RARReadHeader's last answer, or the failing entry's

  const EntryResult* find(const std::string& name) const;
};

// Whether the first entry that failed is the named one, with this code.
::testing::AssertionResult firstFailureIs(const RunResult& run, const std::string& name, int code);

struct RunOptions {
  int operation = RAR_EXTRACT;
  std::string destination{};
  // Entries whose name is listed here are skipped (RAR_SKIP).
  std::vector<std::string> skip{};
  bool callbacks = true;
  bool stopOnFailure = true;
  uint32_t commentBufferSize = 65535;
};

// Opens, reads every header, processes every entry, closes. The callback log
// is reset first (its answers kept).
RunResult runArchive(const std::string& archive, const RunOptions& options);

// A private folder under the system temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string fixture(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// Every path below root (relative, sorted), folders with a trailing '/'.
std::vector<std::string> listTree(const std::string& root);
// The first 16 hex digits of the SHA-256 of a file (sha256sum).
std::string sha256Prefix(const std::string& path);
uint32_t crcOfFile(const std::string& path);
bool commandExists(const std::string& name);
// Runs a shell command; returns its exit status and standard output.
int runCommand(const std::string& command, std::string& output);

}  // namespace rartest
