// The loader answers --help, --version and wrong usage before it unpacks
// anything; what it prints and the exit code must be what the application
// gives for the same command line, or a user would see two installers. The
// bare loader (no run-time behind it) is used, so that an answer that
// reached for the run-time fails instead of passing unnoticed.

#include <gtest/gtest.h>

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kLoader = std::string(BUILD_DIR) + "/installer-loader";
const std::string kApplication = std::string(BUILD_DIR) + "/installer-app";
// The name the user started the installer as, path and all: the usage text
// names the file.
constexpr char kStartedAs[] = "/media/disc/setup-demo";

struct TAnswer {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

std::string ReadAll(int Fd) {
  std::string Text;
  char Buffer[4096];
  ::lseek(Fd, 0, SEEK_SET);
  for (ssize_t N; (N = ::read(Fd, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, static_cast<size_t>(N));
  return Text;
}

// Runs Program as kStartedAs with Arguments; stdout and stderr go to memory
// files, so that no pipe can fill up while the program runs.
TAnswer Answer(const std::string& Program, const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv{const_cast<char*>(kStartedAs)};
  for (const std::string& A : Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  const int Out = ::memfd_create("stdout", MFD_CLOEXEC);
  const int Err = ::memfd_create("stderr", MFD_CLOEXEC);
  EXPECT_GE(Out, 0);
  EXPECT_GE(Err, 0);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&Actions, Err, STDERR_FILENO);
  pid_t Pid = -1;
  TAnswer Result;
  const int Spawned = ::posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  EXPECT_EQ(Spawned, 0) << Program << ": " << std::strerror(Spawned);
  if (Spawned == 0) {
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  Result.Out = ReadAll(Out);
  Result.Err = ReadAll(Err);
  ::close(Out);
  ::close(Err);
  return Result;
}

std::string Joined(const std::vector<std::string>& Arguments) {
  std::string Line;
  for (const std::string& A : Arguments) Line += (Line.empty() ? "" : " ") + A;
  return Line;
}

TEST(LoaderAnswer, IsTheApplicationsAnswer) {
  const std::vector<std::vector<std::string>> CommandLines = {
      {"--help"},
      {"--version"},
      {"--version", "--help"},
      {"--unattended", "--target", "/tmp/x", "--help"},
      {"--list", "--check"},
      {"--target"},
      {"--target="},
      {"--target", "a", "--target", "b"},
      {"--quiet"},
      {"--unattended"},
      {"--progress=fancy"},
      {"--unattended", "--target", "/tmp/x", "--quiet", "--progress=plain"},
      {"--list", "--unattended"},
      {"--check", "--progress=plain"},
      {"--check", "extra"},
      {"--list", "--bogus"},
  };
  for (const std::vector<std::string>& Arguments : CommandLines) {
    SCOPED_TRACE(Joined(Arguments));
    const TAnswer Loader = Answer(kLoader, Arguments);
    const TAnswer Application = Answer(kApplication, Arguments);
    EXPECT_EQ(Loader.ExitCode, Application.ExitCode);
    EXPECT_EQ(Loader.Out, Application.Out);
    EXPECT_EQ(Loader.Err, Application.Err);
    EXPECT_FALSE(Loader.Out.empty() && Loader.Err.empty()) << "no answer at all";
  }
}

// The texts name the program as the user started it, without its folder.
TEST(LoaderAnswer, HelpNamesTheFileStarted) {
  const TAnswer Help = Answer(kLoader, {"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  EXPECT_EQ(Help.Out.rfind("Usage: setup-demo --unattended --target DIR", 0), 0u) << Help.Out;
  EXPECT_EQ(Help.Err, "");
}

// A command line that installs, lists or checks is the application's: the
// loader goes on to its run-time, which the bare loader lacks.
TEST(LoaderAnswer, LeavesRunsToTheApplication) {
  for (const std::vector<std::string>& Arguments :
       std::vector<std::vector<std::string>>{{"--list"}, {"--check", "--quiet"}, {"--unattended", "--target", "/tmp/x"}}) {
    SCOPED_TRACE(Joined(Arguments));
    const TAnswer Loader = Answer(kLoader, Arguments);
    EXPECT_EQ(Loader.ExitCode, 1);
    EXPECT_NE(Loader.Err.find("carries no run-time"), std::string::npos) << Loader.Err;
    EXPECT_EQ(Loader.Out, "");
  }
}

}  // namespace
