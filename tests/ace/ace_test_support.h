// Drives UNACEV2.DLL through dlopen, as the installer does, with callbacks
// that record what the library says and answer as a test wants.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ace/unacev2.h"

namespace acetest {

struct Event {
  std::string what;  // "state 1040 op 3 docs\\a.txt", "error 2 582 name", "error 1 550 volume path",
                     // "request 832 name"
};

struct Session {
  std::vector<std::string> events;
  // Answers; by default every callback goes on.
  std::function<int32_t(AceRequestRecord&)> onRequest;
  std::function<int32_t(AceStateRecord&)> onState;
  std::function<int32_t(AceErrorRecord&)> onError;
  std::string password;  // given with the run
  int32_t extract(const std::string& archive, const std::string& destination);
  // destination: given to the library too, which must write nothing there.
  int32_t test(const std::string& archive, const std::string& destination = "");
  int32_t list(const std::string& archive);
  // Names of the entries announced with code 1040.
  std::vector<std::string> entries() const;
  bool saw(const std::string& prefix) const;
};

// The library's entry points, loaded once.
struct Library {
  decltype(&ACEInitDll) init;
  decltype(&ACEReadArchiveData) readArchiveData;
  decltype(&ACEList) list;
  decltype(&ACETest) test;
  decltype(&ACEExtract) extract;
};
const Library& library();

std::string readFile(const std::string& path);
std::string fixture(const std::string& name);

}  // namespace acetest
