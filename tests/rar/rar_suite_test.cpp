// libarchive's own RAR test suite, every case as a user meets it: through
// the library (open, every header, extract), and packed with installer-files
// and installed with --unattended. Each is held against what a current
// reader makes of the case (expected.json): a valid archive gives exactly its
// tree, byte for byte; a refused one ends with a failure and a sentence,
// never with success.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "unrar_test_support.h"

namespace fs = std::filesystem;
using namespace rartest;

namespace {

struct SuiteCase {
  std::string name;  // the first volume, or the set's base name
  bool valid = false;
  std::map<std::string, std::string> tree;  // path -> "D", "L target", "F size sha256-prefix"
  std::vector<std::string> volumes;
};

std::string suiteDir() { return std::string(TEST_FIXTURES_DIR) + "/rar-libarchive"; }

std::vector<SuiteCase> loadCases() {
  QFile file(QString::fromStdString(suiteDir() + "/expected.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
  std::vector<SuiteCase> cases;
  for (auto it = all.begin(); it != all.end(); ++it) {
    const QJsonObject c = it.value().toObject();
    SuiteCase s;
    s.name = it.key().toStdString();
    s.valid = c.value("expect").toString() == "ok";
    const QJsonObject manifest = c.value("manifest").toObject();
    for (auto m = manifest.begin(); m != manifest.end(); ++m)
      s.tree[m.key().toStdString()] = m.value().toString().toStdString();
    for (const QJsonValue v : c.value("volumes").toArray()) s.volumes.push_back(v.toString().toStdString());
    cases.push_back(std::move(s));
  }
  return cases;
}

// What is on disk below root, in the manifest's terms.
std::map<std::string, std::string> treeOf(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).string();
    const fs::file_status st = it->symlink_status(ec);
    if (fs::is_symlink(st)) {
      out[rel] = "L " + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_directory(st)) {
      out[rel] = "D";
    } else {
      QFile f(QString::fromStdString(it->path().string()));
      QCryptographicHash hash(QCryptographicHash::Sha256);
      if (f.open(QIODevice::ReadOnly)) hash.addData(&f);
      out[rel] = "F " + std::to_string(fs::file_size(it->path(), ec)) + " " +
                 hash.result().toHex().left(16).toStdString();
    }
  }
  return out;
}

std::string differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& got) {
  std::ostringstream out;
  for (const auto& [path, what] : expected) {
    auto it = got.find(path);
    if (it == got.end()) {
      out << "  missing " << path << " (" << what << ")\n";
    } else if (it->second != what) {
      out << "  " << path << ": " << it->second << ", expected " << what << "\n";
    }
  }
  for (const auto& [path, what] : got)
    if (expected.count(path) == 0) out << "  unexpected " << path << " (" << what << ")\n";
  return out.str();
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its exit status, stdout and stderr together.
int run(const std::string& command, std::string& output) { return runCommand(command + " 2>&1", output); }

// Named by the case alone in the test's output.
void PrintTo(const SuiteCase& c, std::ostream* os) { *os << c.name; }

class RarSuite : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(RarSuite, ThroughTheLibrary) {
  const SuiteCase& c = GetParam();
  TempDir dest;
  RunOptions options;
  options.destination = dest.path();
  const RunResult r = runArchive(suiteDir() + "/" + c.volumes[0], options);
  const bool succeeded = r.openResult == RAR_SUCCESS && r.endCode == RAR_END_ARCHIVE;
  if (c.valid) {
    ASSERT_TRUE(succeeded) << "open " << r.openResult << ", end " << r.endCode << " after "
                           << r.entries.size() << " entries";
    EXPECT_EQ(differences(c.tree, treeOf(dest.path())), "");
  } else {
    EXPECT_FALSE(succeeded) << "a damaged or encrypted archive passed; it gave\n"
                            << differences(c.tree, treeOf(dest.path()));
    // Every refusal is one of the library's failure codes, each of which
    // the installer turns into its sentence.
    const int code = r.openResult != RAR_SUCCESS ? r.openResult : r.endCode;
    EXPECT_TRUE((code >= RAR_NO_MEMORY && code <= RAR_SMALL_BUF) || code == RAR_ENCRYPTED) << "code " << code;
  }
}

TEST_P(RarSuite, ThroughTheInstaller) {
  const SuiteCase& c = GetParam();
  const std::string build = BUILD_DIR;
  const std::string tool = build + "/installer-files";
  TempDir work;
  const std::string ini = work / "installer.ini";
  std::string out;
  ASSERT_EQ(run(shellQuoted(tool) + " extract " + shellQuoted(build + "/installer-base") + " " +
                    shellQuoted(work.path()) + " installer.ini",
                out),
            0)
      << out;
  {
    std::ifstream in(ini, std::ios::binary);
    std::ostringstream text;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Type=", 0) == 0) line = "Type=RAR\r";
      if (line.rfind("FileName=", 0) == 0) line = "FileName=" + c.volumes[0] + "\r";
      if (line.rfind("Disks=", 0) == 0) line = "Disks=" + std::to_string(c.volumes.size()) + "\r";
      if (line.rfind("NFOFile=", 0) == 0) line = "NFOFile=\r";  // a release without one
      text << line << "\n";
    }
    writeFile(ini, text.str());
  }
  std::string pack = shellQuoted(tool) + " pack " + shellQuoted(build + "/installer-base") + " --ini " +
                     shellQuoted(ini);
  for (const std::string& v : c.volumes) pack += " " + shellQuoted(suiteDir() + "/" + v);
  const std::string installer = work / "installer";
  pack += " -o " + shellQuoted(installer);
  const int packed = run(pack, out);
  if (!c.valid && packed != 0) {
    // Refused before it reaches a user: pack says why.
    EXPECT_EQ(packed, 1) << out;
    EXPECT_NE(out.find('.'), std::string::npos) << "pack refused without a sentence: " << out;
    return;
  }
  ASSERT_EQ(packed, 0) << "pack refused a valid archive:\n" << out;

  const std::string runtime = work / "runtime";
  const std::string target = work / "target";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  const int installed = run("env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + shellQuoted(runtime) + " " +
                                shellQuoted(installer) + " --unattended --quiet --target " + shellQuoted(target),
                            out);
  if (c.valid) {
    ASSERT_EQ(installed, 0) << out;
    EXPECT_EQ(differences(c.tree, treeOf(target)), "");
  } else {
    EXPECT_EQ(installed, 1) << "a damaged or encrypted archive installed; it gave\n"
                            << differences(c.tree, treeOf(target)) << out;
    EXPECT_NE(out.find('.'), std::string::npos) << "refused without a sentence: " << out;
  }
}

std::string caseName(const ::testing::TestParamInfo<SuiteCase>& info) {
  std::string name = info.param.name;
  for (const char* prefix : {"test_read_format_", "test_"})
    if (name.rfind(prefix, 0) == 0) name = name.substr(std::string(prefix).size());
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Libarchive, RarSuite, ::testing::ValuesIn(loadCases()), caseName);

// The table itself: a fixture folder that lost its cases would pass above.
TEST(RarSuiteTable, HoldsTheWholeSuite) {
  const std::vector<SuiteCase> cases = loadCases();
  size_t valid = 0;
  for (const SuiteCase& c : cases) valid += c.valid ? 1 : 0;
  EXPECT_EQ(valid, 44u);
  EXPECT_EQ(cases.size() - valid, 43u);
}

}  // namespace
