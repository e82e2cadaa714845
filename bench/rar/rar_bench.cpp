// Extraction speed and memory of UnRAR.dll against the peers on the same
// archives: bsdtar for a single archive (stored and compressed), unar for a
// volume set. bsdtar is the one built from UnRAR.dll's own libarchive source
// and options (build/bench-bsdtar), never the system's: the same decoder on
// both sides. Every run is a child process, so wall time includes start-up
// for both sides and ru_maxrss is the child's own peak.
//
// usage: bench_rar BUILD_DIR [FIXTURES_DIR]
//        bench_rar --extract LIBRARY ARCHIVE DEST   (the child side)
// Prints name<TAB>ours<TAB>peer<TAB>ratio lines (ratio = ours / peer).
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rar/unrar.h"
#include "tools/writers/rar4_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

// Removed at exit, also when a run fails half-way.
std::string g_workDir;
void removeWorkDir() {
  if (g_workDir.empty()) return;
  std::error_code ec;
  fs::remove_all(g_workDir, ec);
}

// --- the child: extract an archive through the C interface ---------------

uint64_t g_bytes = 0;
int countBytes(unsigned char*, int size) {
  g_bytes += static_cast<uint64_t>(size);
  return 1;
}
int acceptVolume(char*, int mode) { return mode == RAR_VOL_NOTIFY ? 1 : 0; }

int extractChild(const char* library, const char* archive, const char* dest) {
  void* lib = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 100;
  auto openArchive = reinterpret_cast<void* (*)(RAROpenArchiveData*)>(::dlsym(lib, "RAROpenArchive"));
  auto readHeader = reinterpret_cast<int (*)(void*, RARHeaderData*)>(::dlsym(lib, "RARReadHeader"));
  auto processFile = reinterpret_cast<int (*)(void*, int, char*, char*)>(::dlsym(lib, "RARProcessFile"));
  auto closeArchive = reinterpret_cast<int (*)(void*)>(::dlsym(lib, "RARCloseArchive"));
  auto setData = reinterpret_cast<void (*)(void*, RARProcessDataFn)>(::dlsym(lib, "RARSetProcessDataProc"));
  auto setVolume = reinterpret_cast<void (*)(void*, RARChangeVolFn)>(::dlsym(lib, "RARSetChangeVolProc"));
  RAROpenArchiveData open{};
  open.ArcName = archive;
  open.OpenMode = RAR_OM_EXTRACT;
  void* h = openArchive(&open);
  if (h == nullptr) return 101;
  setData(h, countBytes);
  setVolume(h, acceptVolume);
  std::string target = dest;
  RARHeaderData header{};
  int rc;
  while ((rc = readHeader(h, &header)) == RAR_SUCCESS) {
    if ((rc = processFile(h, RAR_EXTRACT, target.data(), nullptr)) != RAR_SUCCESS) break;
  }
  closeArchive(h);
  return rc == RAR_END_ARCHIVE ? 0 : 102;
}

// --- the parent: timing child processes ------------------------------------

struct Sample {
  double seconds = 0;
  long maxRssKiB = 0;
  bool ok = false;
};

Sample runChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
      ::_exit(126);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Sample s;
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.maxRssKiB = usage.ru_maxrss;
  s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return s;
}

// Best of several rounds, ours and the peer taking turns so that both see
// the same state of the page cache and of write-back.
struct Pair {
  Sample ours, peer;
};

Pair compare(const std::vector<std::string>& ours, const std::vector<std::string>& peer, const std::string& dest,
             int rounds = kRounds) {
  Pair best;
  best.ours.seconds = best.peer.seconds = 1e9;
  for (int i = 0; i < rounds; ++i) {
    for (int side = 0; side < 2; ++side) {
      fs::remove_all(dest);
      fs::create_directories(dest);
      ::sync();
      const Sample s = runChild(side == 0 ? ours : peer);
      Sample& b = side == 0 ? best.ours : best.peer;
      if (!s.ok) {
        std::fprintf(stderr, "bench_rar: %s failed\n", (side == 0 ? ours : peer)[0].c_str());
        std::exit(1);
      }
      b.ok = true;
      b.seconds = std::min(b.seconds, s.seconds);
      b.maxRssKiB = std::max(b.maxRssKiB, s.maxRssKiB);
    }
  }
  fs::remove_all(dest);
  return best;
}

void print(const char* name, double ours, double peer) {
  std::printf("%s\t%.1f\t%.1f\t%.2f\n", name, ours, peer, peer > 0 ? ours / peer : 0.0);
  std::fflush(stdout);
}

bool onPath(const std::string& tool) {
  std::string cmd = "command -v '" + tool + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--extract") return extractChild(argv[2], argv[3], argv[4]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_rar BUILD_DIR [FIXTURES_DIR]\n");
    return 2;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string library = fs::absolute(fs::path(argv[1]) / "support" / "UnRAR.dll").string();
  const std::string fixtures = argc > 2 ? argv[2] : BENCH_FIXTURES_DIR;
  if (!fs::exists(library)) {
    std::fprintf(stderr, "bench_rar: %s not found\n", library.c_str());
    return 1;
  }

  std::string work = (fs::temp_directory_path() / "rar-bench-XXXXXX").string();
  if (::mkdtemp(work.data()) == nullptr) return 1;
  g_workDir = work;
  std::atexit(removeWorkDir);
  const std::string dest = work + "/out";
  auto ours = [&](const std::string& archive) {
    return std::vector<std::string>{self, "--extract", library, archive, dest};
  };
  // The same runs through the installer's RAR component, with the work its
  // window does per block and per entry.
  const std::string component = fs::absolute(fs::path(argv[1]) / "bench_tdrar_extract").string();
  const bool haveComponent = fs::exists(component);
  auto throughComponent = [&](const std::string& archive) {
    return std::vector<std::string>{component, fs::path(library).parent_path().string(), archive, dest};
  };

  const std::string bsdtar = (fs::path(argv[1]) / "bench-bsdtar").string();
  if (!onPath(bsdtar)) std::fprintf(stderr, "bench_rar: %s missing (built with the benchmarks)\n", bsdtar.c_str());

  // One 200 MiB stored entry: reading, CRC checks and writing.
  const uint64_t singleSize = 200ull << 20;
  const auto single = rar4::write(work + "/single", {rar4::Entry::generated("payload.bin", singleSize, 1)});
  if (onPath(bsdtar)) {
    const Pair p = compare(ours(single[0]), {bsdtar, "-xf", single[0], "-C", dest}, dest);
    const double mb = static_cast<double>(singleSize) / 1e6;
    print("rar.extract_single_stored_MBps", mb / p.ours.seconds, mb / p.peer.seconds);
    print("rar.peak_rss_large_entry_KiB", static_cast<double>(p.ours.maxRssKiB),
          static_cast<double>(p.peer.maxRssKiB));
    if (haveComponent) {
      // The component's program starts a Qt application first: take each
      // side's start-up (a one-entry archive) off, so the figure is what
      // the per-block and per-entry work costs.
      const auto tiny = rar4::write(work + "/tiny", {rar4::Entry::file("a.txt", "a")});
      const Pair t = compare(throughComponent(tiny[0]), {bsdtar, "-xf", tiny[0], "-C", dest}, dest);
      const Pair c = compare(throughComponent(single[0]), {bsdtar, "-xf", single[0], "-C", dest}, dest);
      print("rar.tdrar_extract_single_stored_MBps", mb / (c.ours.seconds - t.ours.seconds),
            mb / (c.peer.seconds - t.peer.seconds));
    }
  }
  fs::remove(single[0]);

  // A compressed fixture (LZSS), extracted repeatedly: decoding is
  // libarchive's on both sides, the rest is ours.
  const std::string compressed = fixtures + "/rar/test_read_format_rar_binary_data.rar";
  if (onPath(bsdtar) && fs::exists(compressed)) {
    const double mb = static_cast<double>(1048576 + 32618) / 1e6;
    const Pair p = compare(ours(compressed), {bsdtar, "-xf", compressed, "-C", dest}, dest, 15);
    print("rar.extract_compressed_MBps", mb / p.ours.seconds, mb / p.peer.seconds);
  }
  // 20 MB decoded from 20 KB of LZSS blocks: the decoder's own pace, with
  // start-up a small part of it.
  const std::string lzss = fixtures + "/rar-libarchive/test_read_format_rar_multi_lzss_blocks.rar";
  if (onPath(bsdtar) && fs::exists(lzss)) {
    const double mb = 20131111 / 1e6;
    const Pair p = compare(ours(lzss), {bsdtar, "-xf", lzss, "-C", dest}, dest, 7);
    print("rar.extract_compressed_lzss_20MB_MBps", mb / p.ours.seconds, mb / p.peer.seconds);
  }

  // The same amount of data over four volumes, against unar, which finds
  // the volumes itself as we do.
  const auto volumes = rar4::write(work + "/set", {rar4::Entry::generated("payload.bin", singleSize, 2)},
                                   {.volumeSize = 52ull << 20});
  if (onPath("unar")) {
    const Pair p = compare(ours(volumes[0]), {"unar", "-q", "-f", "-D", "-o", dest, volumes[0]}, dest);
    const double mb = static_cast<double>(singleSize) / 1e6;
    print("rar.extract_multivolume_MBps", mb / p.ours.seconds, mb / p.peer.seconds);
    if (haveComponent) {
      const Pair c = compare(throughComponent(volumes[0]), {"unar", "-q", "-f", "-D", "-o", dest, volumes[0]}, dest);
      print("rar.tdrar_extract_multivolume_MBps", mb / c.ours.seconds, mb / c.peer.seconds);
    }
  }
  return 0;
}
