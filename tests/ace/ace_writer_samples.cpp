// Writes a few small archives of the test writer (each method and mode,
// solid, a volume set, encrypted) into a folder: seeds for fuzzing, and
// the recipes of the writer's archives kept as fixtures.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/writers/ace_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ace_writer_samples FOLDER\n");
    return 2;
  }
  using namespace acew;
  const std::string dir = std::string(argv[1]) + "/";
  std::string frames;
  for (int i = 0; i < 600; ++i) frames += static_cast<char>(i * 7 % 256), frames += static_cast<char>(i / 3);
  std::string exe;
  for (int i = 0; i < 200; ++i) exe += text(5, static_cast<unsigned>(i)) + "\xE8\x10\x20\x00\x00";
  Options solid;
  solid.solid = true;
  write(dir + "lz77", {Entry::file("a.txt", text(3000, 1))}, {});
  write(dir + "stored", {Entry::folder("d"), Entry::file("d\\b.txt", "stored", 0)}, {});
  write(dir + "blocked", {Entry::blocked("m.bin", {Segment{Mode::Lz77, text(500, 2)}, Segment{Mode::Delta, frames, 2},
                                                   Segment{Mode::Exe, exe, 0, 1}})},
        {});
  write(dir + "signals", {Entry::blocked("s.bin", {Segment{Mode::Sound16, frames}, Segment{Mode::Lz77, "x"},
                                                   Segment{Mode::Pic, frames.substr(0, 600), 0, 0, 60, 3}})},
        {});
  write(dir + "solid", {Entry::file("a.txt", text(2000, 3)), Entry::file("b.txt", text(2000, 4))}, solid);
  Entry secret = Entry::file("s.txt", text(1000, 5));
  secret.password = "pw";
  write(dir + "encrypted", {secret}, {});

  // A solid volume set with an encrypted entry (password "open-ace-sesame-4711"), and the
  // contents it must give, for the command-line tool's test.
  Options set;
  set.solid = true;
  set.volumeSize = 20000;
  Entry hidden = Entry::file("docs\\hidden.txt", text(9000, 7));
  hidden.password = "open-ace-sesame-4711";
  const std::vector<Entry> entries = {Entry::folder("docs"), Entry::file("docs\\readme.txt", text(30000, 6)),
                                      Entry::file("data.bin", noise(25000, 8)), hidden};
  write(dir + "set", entries, set);
  write(dir + "evil", {Entry::file("..\\escaped.txt", "out"), Entry::file("inside.txt", "in")}, {});
  // Names Windows would store as something else (a device, a name without
  // its trailing dot or space, a stream of another file), among one it
  // stores as given.
  write(dir + "windows-names",
        {Entry::file("CON", "device"), Entry::file("aux.txt", "device"), Entry::file("trailing. ", "dot"),
         Entry::file("inside.txt", "in"), Entry::file("inside.txt:stream", "stream")},
        {});

  // The two archives kept in tests/fixtures/ace (their MANIFEST tells what
  // each holds). The longest matches: after 8400 bytes of noise, stretches
  // of it again at distances above 8191 (a match of 259 bytes, length
  // symbol 255), up to 8191 (258), from the distance history (258 from
  // slot 2 and 3, 257 from slot 0) and a run of one byte.
  const std::string far = noise(8400, 60);
  write(dir + "writer-longest-matches",
        {Entry::file("longest.bin", far + far.substr(0, 259) + far.substr(4000, 259) + far.substr(6000, 259) +
                                        far.substr(777, 300) + std::string(600, 'A'))},
        {});
  // The SOUND and PIC engines between LZ77 blocks.
  std::string wave;
  for (int i = 0; i < 1000; ++i) wave += static_cast<char>((i * i / 7 + (i % 13) * 5) & 0xFF);
  std::string picture;
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 48; ++c) picture += static_cast<char>((r * 5 + (c / 3) * 3 + (c % 3) * 60 + (r * c) % 7) & 0xFF);
  write(dir + "writer-sound-pic",
        {Entry::blocked("signals.bin", {Segment{Mode::Sound8, wave.substr(0, 402)}, Segment{Mode::Lz77, "x"},
                                        Segment{Mode::Sound16, wave.substr(100, 600)}, Segment{Mode::Lz77, "--"},
                                        Segment{Mode::Pic, picture, 0, 0, 48, 3}, Segment{Mode::Lz77, "+"},
                                        Segment{Mode::Sound32A, wave.substr(3, 400)}, Segment{Mode::Lz77, "="},
                                        Segment{Mode::Sound32B, wave.substr(7, 400)}})},
        {});
  std::filesystem::create_directories(dir + "expected/docs");
  for (const auto& e : entries) {
    if (e.directory) continue;
    std::string name = e.name;
    for (auto& c : name)
      if (c == '\\') c = '/';
    std::ofstream(dir + "expected/" + name, std::ios::binary) << e.data;
  }
  return 0;
}
