#pragma once
// Small helpers shared by the tests: a private scratch folder, whole-file
// reads and writes.

#include <csignal>
#include <cstdlib>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#else
#include <random>
#endif
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TScratchDir {
public:
  TScratchDir() {
#if defined(_WIN32)
    // No mkdtemp: a random name, made only if new.
    std::random_device Random;
    do {
      Path = (std::filesystem::temp_directory_path() / ("installer-test-" + std::to_string(Random()))).generic_string();
    } while (!std::filesystem::create_directory(Path));
#else
    std::string Templ = (std::filesystem::temp_directory_path() / "installer-test-XXXXXX").string();
    Path = ::mkdtemp(Templ.data());
#endif
    Path += '/';
  }
  ~TScratchDir() {
    std::error_code Ignored;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, Ignored);
    std::filesystem::remove_all(Path, Ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  std::string operator/(const std::string& Name) const { return Path + Name; }
  std::string Path;
};

#if !defined(_WIN32)
// Limits the size of files this process may write (a full disk, as far as
// a write can tell), for the life of the object. Writes past the limit fail
// with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit New = FOld;
    New.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &New);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    ::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit FOld{};
  sighandler_t FOldHandler;
};
#endif

inline std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

inline void WriteAll(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

#if !defined(_WIN32)
// Acts as a plain user while it lives, when the tests run as root (who may
// write anywhere), so that checks of what may be written see what a user
// meets; restores the effective user when it goes.
struct TPlainUser {
  // Whom the process acts as then.
  static constexpr uid_t kNobody = 65534;
  explicit TPlainUser(uid_t Uid = ::geteuid() == 0 ? kNobody : ::geteuid()) : Old(::geteuid()) {
    Changed = Old != Uid && ::seteuid(Uid) == 0;
  }
  ~TPlainUser() {
    if (Changed) (void)::seteuid(Old);
  }
  TPlainUser(const TPlainUser&) = delete;
  TPlainUser& operator=(const TPlainUser&) = delete;
  uid_t Old;
  bool Changed = false;
};
#endif
