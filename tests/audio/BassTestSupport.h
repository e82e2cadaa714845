#pragma once
// The audio library bound through its binding, as the installer binds it,
// and SDL's file output to listen to what it plays.

#include "TestUtils.h"
#include "audio/Dynamic_Bass09.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace B = Dynamic_Bass09;

inline const std::string kModule = std::string(SUPPORT_FILES_DIR) + "/Freaky1.xm";
constexpr uint32_t kRate = 44100;
constexpr uint32_t kBytesPerSecond = kRate * 4;

// Waits for Condition, polling; false when it has not come true in time.
inline bool WaitUntil(const std::function<bool()>& Condition, int TimeoutSeconds = 60) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// SDL's disk driver writes the output into File, resting only a
// millisecond between blocks: a minute of music takes about a second.
inline void UseDiskOutput(const std::string& File) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", File.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);
}

inline uint64_t FileSize(const std::string& Path) {
  std::error_code Ignored;
  const auto Size = std::filesystem::file_size(Path, Ignored);
  return Ignored ? 0 : Size;
}

// The loudest 16-bit sample among the bytes [From, To) of a raw output file.
inline int Loudest(const std::string& Path, uint64_t From, uint64_t To) {
  std::ifstream In(Path, std::ios::binary);
  In.seekg(static_cast<std::streamoff>(From & ~uint64_t{1}));
  std::string Bytes(To - (From & ~uint64_t{1}), '\0');
  In.read(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  Bytes.resize(static_cast<size_t>(In.gcount()));
  int Peak = 0;
  for (size_t I = 0; I + 1 < Bytes.size(); I += 2) {
    const auto Sample = static_cast<int16_t>(static_cast<uint8_t>(Bytes[I]) | (static_cast<uint8_t>(Bytes[I + 1]) << 8));
    Peak = std::max(Peak, std::abs(static_cast<int>(Sample)));
  }
  return Peak;
}

struct BassLibrary : ::testing::Test {
  TScratchDir Scratch;
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(LoadBassLibrary(SUPPORT_FILES_DIR, "bass.dll"));
  }
  void TearDown() override { UnloadBassLibrary(); }
};
