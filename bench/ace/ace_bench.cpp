// Decode speed of UNACEV2.DLL (through its C interface, testing: decoding
// and CRC without writing) against gzip -d on the same content, and the
// peak memory of testing a large archive against a small one (flat in the
// archive's size, bounded by the dictionary).
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "ace/unacev2.h"
#include "bench/MixedContent.h"
#include "tools/writers/ace_writer.h"

namespace {

// Rounds per timed side; the memory runs happen once for each archive.
constexpr int kRounds = 3;

struct Library {
  decltype(&ACEInitDll) init;
  decltype(&ACETest) test;
};

// The handle is never closed, so the returned pointers stay valid until the process ends.
// ACEInitDll is called here, before any caller can reach test.
Library load(const std::string& build) {
  void* h = dlopen((build + "/support/UNACEV2.DLL").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(1);
  }
  Library l{reinterpret_cast<decltype(&ACEInitDll)>(dlsym(h, "ACEInitDll")),
            reinterpret_cast<decltype(&ACETest)>(dlsym(h, "ACETest"))};
  AceInitData init{};
  l.init(&init);
  return l;
}

// Keeps the quickest round, so a round slowed by a cold page cache or other load drops out. The
// start value of 1e30 lies above any real duration, so the first round replaces it.
double seconds(const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Peak resident memory of testing one archive, in a child of its own.
long peakKiB(const Library& l, const std::string& archive) {
  // The child inherits the library loaded and initialised, so it can call test at once.
  const pid_t pid = fork();
  if (pid == 0) {
    AceExtractData x{};
    // _exit skips the stdio flush: the figure line main printed earlier may still sit in the
    // inherited buffer and would come out twice.
    _exit(l.test(archive.c_str(), &x) == 0 ? 0 : 1);
  }
  int status = 0;
  struct rusage usage{};
  // wait4 reports this child alone; RUSAGE_CHILDREN would give the largest of all children waited
  // for, the gzip runs included.
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "testing %s failed\n", archive.c_str());
    std::exit(1);
  }
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string build = argc > 1 ? argv[1] : "build";
  char templ[] = "/tmp/ace-bench-XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string content = MixedContent(size_t{8} << 20);
  const auto archive = acew::write(dir + "/mixed", {acew::Entry::file("mixed.bin", content)}, {})[0];
  std::ofstream(dir + "/mixed.bin", std::ios::binary) << content;
  if (std::system(("gzip -6 -k '" + dir + "/mixed.bin'").c_str()) != 0) return 1;

  const Library l = load(build);
  const double mib = static_cast<double>(content.size()) / (1 << 20);
  const double ours = seconds([&] {
    AceExtractData x{};
    if (l.test(archive.c_str(), &x) != 0) std::exit(1);
  });
  // Each round here also starts a shell and gzip, while ours is a call inside this process.
  const double peer = seconds([&] {
    if (std::system(("gzip -dc '" + dir + "/mixed.bin.gz' >/dev/null").c_str()) != 0) std::exit(1);
  });
  // Speeds divide the unpacked size by the time, so the ratio is peer time over our time: 0.1 s
  // against 0.2 s prints 80.0, 40.0 and 2.00.
  std::printf("ace.decode_mixed_8MiB_MBps\t%.1f\t%.1f\t%.2f\n", mib / ours, mib / peer, peer / ours);

  acew::Options small;
  const auto large = acew::write(dir + "/large", {acew::Entry::file("a.bin", content), acew::Entry::file("b.bin", content),
                                                  acew::Entry::file("c.bin", content), acew::Entry::file("d.bin", content)},
                                 small)[0];
  const long largeKiB = peakKiB(l, large);
  const long smallKiB = peakKiB(l, archive);
  // Four times the data: a ratio near 1 means memory stayed flat, near 4 that it grew with the
  // archive.
  std::printf("ace.peak_rss_32MiB_vs_8MiB_KiB\t%ld\t%ld\t%.2f\n", largeKiB, smallKiB,
              static_cast<double>(largeKiB) / static_cast<double>(smallKiB));
  return std::system(("rm -rf '" + dir + "'").c_str()) == 0 ? 0 : 1;
}
