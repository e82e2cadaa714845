// A private folder of ours is removed through the handle held since it was
// made, and only while its name still leads to that folder: a folder put in
// its place under the same name (by the user, or by another installer) is
// not ours to empty, and neither is ours once it has been moved away.

#include "TestUtils.h"
#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TOpenFolder {
  explicit TOpenFolder(const std::string& Path) : Fd(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~TOpenFolder() {
    if (Fd >= 0) ::close(Fd);
  }
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  int Fd;
};

bool Exists(const std::string& Path) {
  struct stat St {};
  return ::lstat(Path.c_str(), &St) == 0;
}

TEST(RunTimeFolder, RemovedWhileItsNameLeadsToIt) {
  TScratchDir Base;
  ASSERT_EQ(::mkdir((Base / "run").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((Base / "run/lib").c_str(), 0700), 0);
  WriteAll(Base / "run/lib/libQt6Core.so.6", "code");
  const TOpenFolder BaseFd(Base.Path), Held(Base / "run");
  ASSERT_GE(Held.Fd, 0);
  EXPECT_EQ(RemovePrivateFolder(BaseFd.Fd, "run", Held.Fd), 0);
  EXPECT_FALSE(Exists(Base / "run"));
}

TEST(RunTimeFolder, RenamedAwayAndReplacedNeitherIsRemoved) {
  TScratchDir Base;
  ASSERT_EQ(::mkdir((Base / "run").c_str(), 0700), 0);
  WriteAll(Base / "run/installer-app", "ours");
  const TOpenFolder BaseFd(Base.Path), Held(Base / "run");
  ASSERT_GE(Held.Fd, 0);
  ASSERT_EQ(::rename((Base / "run").c_str(), (Base / "moved").c_str()), 0);
  ASSERT_EQ(::mkdir((Base / "run").c_str(), 0700), 0);
  WriteAll(Base / "run/someone-elses", "theirs");

  EXPECT_EQ(RemovePrivateFolder(BaseFd.Fd, "run", Held.Fd), 0);
  EXPECT_EQ(ReadAll(Base / "moved/installer-app"), "ours");
  EXPECT_EQ(ReadAll(Base / "run/someone-elses"), "theirs");
}

}  // namespace
