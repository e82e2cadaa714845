// The ACE 2.0 blocked method's modes: the mode record that switches them,
// the EXE fix-up, and the SOUND and PIC engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ace/bit_reader.h"
#include "ace/huffman.h"

namespace ace {

enum BlockMode : int {
  kModeLz77 = 0,
  kModeDelta = 1,
  kModeExe = 2,
  kModeSound8 = 3,
  kModeSound16 = 4,
  kModeSound32A = 5,
  kModeSound32B = 6,
  kModePic = 7
};

inline bool isSoundMode(int mode) { return mode >= kModeSound8 && mode <= kModeSound32B; }

struct ModeRecord {
  bool present = false;
  int mode = kModeLz77;
  int deltaDistance = 0;
  int deltaLength = 0;
  int exeMode = 0;
};

// Reads the mode record that follows a switch signal.
void readModeRecord(BitReader& bits, ModeRecord& record);

// Undoes the packer's x86 CALL/JMP conversion over one EXE chunk (the
// bytes up to the next mode switch or the file's end), fed in pieces.
// Converted bytes go to `out` as soon as no later byte can change them.
class ExeFilter {
 public:
  using Out = std::function<void(const unsigned char*, size_t)>;
  // base: file offset of the first byte fed.
  ExeFilter(int exeMode, uint64_t base, Out out) : exeMode_(exeMode), base_(base), out_(std::move(out)) {}
  void feed(const unsigned char* data, size_t size);
  // Bytes fed but not yet given out.
  size_t held() const { return held_.size(); }
  // The chunk ends. At the file's end everything goes out; otherwise a
  // tail from the first opcode after the last scan position is returned,
  // to be carried to the front of the next chunk.
  std::vector<unsigned char> finish(bool endsFile);

 private:
  int exeMode_;
  uint64_t base_;
  Out out_;
  std::vector<unsigned char> held_;
  size_t scan_ = 0;  // next position of held_ to look at
};

// Byte-wise adaptive prediction of audio samples (modes 3..6).
class SoundEngine {
 public:
  explicit SoundEngine(int mode);
  // A mode record restarts the channel pattern.
  void restartBlock() { index_ = 0; }
  // Appends up to limit bytes (a multiple of 4) to out; stops early, with
  // modeSwitch filled, at a switch signal.
  void run(BitReader& bits, size_t limit, std::vector<unsigned char>& out, ModeRecord& modeSwitch);

 public:
  // One channel's predictor; public for the test archives' writer, which
  // must predict as the engine does.
  struct Channel {
    int state = 0;
    int runLeft = 0;
    int adaptCount = 0;
    int adaptUse = 0;
    int lastSample = 0;
    int coef[4] = {0, 0, 0, 0};
    int dcnt[4] = {0, 0, 0, 0};
    int err[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int pcnt[2] = {0, 0};
    int pcntLast[2] = {0, 0};
    uint32_t bytes = 0;
  };
  // The byte a residual gives, and the channel's update after it.
  static unsigned char predictAndUpdate(Channel& ch, int residual);
  // The byte the channel predicts next (the residual's base).
  static int base(const Channel& ch);
  // Channel of byte index i (mod 4) in a block of the mode.
  static int channelOf(int mode, size_t index);

 private:
  // -1 at a switch signal.
  int residual(BitReader& bits, int channel);
  int decodeSymbol(BitReader& bits, int model);

  int mode_;
  int channels_;
  std::vector<Channel> state_;
  std::vector<HuffmanCode> models_;
  uint32_t symbolsLeft_ = 0;
  size_t index_ = 0;
};

// Lossless picture rows (mode 7).
class PicEngine {
 public:
  // Reads the geometry from the stream.
  explicit PicEngine(BitReader& bits);
  // Appends whole rows to out until at least limit bytes were added or a
  // switch signal was read (modeSwitch filled).
  void run(BitReader& bits, size_t limit, std::vector<unsigned char>& out, ModeRecord& modeSwitch);

  // The model, public for the test archives' writer, which must predict
  // as the engine does.
  struct Context {
    int used = 0;
    int predictor = 0;
    int avg = 4;
    int errs[4] = {0, 0, 0, 0};
  };
  static constexpr int kContexts = 365;
  // Context number of a pixel from its neighbours (C A D above, B left).
  static int contextIndex(int a, int b, int c, int d);
  static int mapNeighbour(int kind, int self, int ref);
  static int producePixel(int kind, int x, int ref);
  // Counts the pixel in and gives the Rice parameter of its residual.
  static int riceParameter(Context& c);
  // The context learns the pixel x whose residual was e.
  static void learn(Context& c, int e, int x, const int preds[4]);

 private:
  int decodePixel(BitReader& bits, Context& c, int a, int b, int cc);
  void decodeRow(BitReader& bits);

  size_t width_ = 0;
  size_t planes_ = 0;
  std::vector<Context> model0_;
  std::vector<Context> model1_;
  std::vector<unsigned char> prev_;
  std::vector<unsigned char> row_;
};

}  // namespace ace
