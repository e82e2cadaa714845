// make-module: composes the installer's background tune and writes it as a
// FastTracker 2 module (XM 1.04). The samples are synthesised here, the song
// is written out note by note below, so the whole thing stays a few KB of
// source and about twenty KB of module.
//
//   make-module OUTPUT.xm
//
// Six channels: lead, its echo, a chord arpeggio, bass, kick/snare, hi-hat.
// The intro plays once; after it the song loops forever (restart position 1).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr int kRows = 64;
constexpr int kTicksPerRow = 6;
constexpr int kBpm = 140;

enum Channel { Lead, Echo, Arp, Bass, Drums, Hats };
enum InstrumentNumber { LeadSynth = 1, ChipSquare, SawBass, Kick, Snare, HiHat };

constexpr std::uint8_t kKeyOff = 97;
constexpr std::uint8_t kArpeggio = 0x0;
constexpr std::uint8_t kSetPanning = 0x8;

// ---------------------------------------------------------------------------
// Samples

struct Sample {
    std::vector<std::int8_t> data;
    bool loop = false;
    std::uint8_t volume = 64;
    std::uint8_t panning = 0x80;
    std::int8_t relativeNote = 0;
};

std::int8_t toSample(double v) {
    return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0, 1.0) * 127));
}

// Single-cycle loops play at 8363 Hz at C-4, so a cycle of N samples sounds
// at 8363/N Hz there: 32 samples give middle C, 64 need an octave's boost.
constexpr int kCycle = 64;
constexpr std::int8_t kCycleBoost = 12;

// Round a loop's corners a little, wrapping around, so the highest notes do
// not fizz.
std::vector<double> smoothLoop(const std::vector<double>& wave, int passes) {
    std::vector<double> v = wave;
    const std::size_t n = v.size();
    for (int p = 0; p < passes; ++p) {
        std::vector<double> next(n);
        for (std::size_t i = 0; i < n; ++i)
            next[i] = 0.25 * v[(i + n - 1) % n] + 0.5 * v[i] + 0.25 * v[(i + 1) % n];
        v = next;
    }
    return v;
}

Sample pulseLead() {
    // Sixteen cycles whose pulse width sweeps from narrow to square and back:
    // the chiptune "PWM" lead, looped as a whole.
    constexpr int cycles = 16;
    std::vector<double> wave;
    for (int c = 0; c < cycles; ++c) {
        const double sweep = 1.0 - std::abs(2.0 * c / cycles - 1.0);
        const double duty = 0.14 + 0.34 * sweep;
        for (int i = 0; i < kCycle; ++i)
            wave.push_back((i + 0.5) / kCycle < duty ? 0.55 : -0.55);
    }
    Sample s;
    for (double v : smoothLoop(wave, 2))
        s.data.push_back(toSample(v));
    s.loop = true;
    s.volume = 54;
    s.panning = 0x68;
    s.relativeNote = kCycleBoost;
    return s;
}

Sample chipSquare() {
    std::vector<double> wave;
    for (int i = 0; i < kCycle; ++i)
        wave.push_back(i < kCycle / 2 ? 0.4 : -0.4);
    Sample s;
    for (double v : smoothLoop(wave, 1))
        s.data.push_back(toSample(v));
    s.loop = true;
    s.volume = 26;
    s.panning = 0xa8;
    s.relativeNote = kCycleBoost;
    return s;
}

Sample sawBass() {
    // Saw with a bit of square under it: buzzy but round.
    std::vector<double> wave;
    for (int i = 0; i < kCycle; ++i) {
        const double t = (i + 0.5) / kCycle;
        wave.push_back(0.55 * (1.0 - 2.0 * t) + 0.3 * (t < 0.5 ? 1 : -1));
    }
    Sample s;
    for (double v : smoothLoop(wave, 3))
        s.data.push_back(toSample(v));
    s.loop = true;
    s.volume = 46;
    s.relativeNote = kCycleBoost;
    return s;
}

// Drums are one-shots recorded at twice 8363 Hz, so they play back at their
// own speed on C-4 with a one-octave boost.
constexpr double kDrumRate = 2 * 8363.0;

// Deterministic white noise in [-1, 1].
struct Noise {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 23) - 1.0;
    }
};

Sample kick() {
    Sample s;
    double phase = 0;
    const int length = int(0.22 * kDrumRate);
    for (int i = 0; i < length; ++i) {
        const double t = i / kDrumRate;
        const double freq = 48 + 130 * std::exp(-t / 0.028);
        phase += 2 * std::numbers::pi * freq / kDrumRate;
        const double amp = std::exp(-t / 0.09) * std::min(1.0, i / 12.0);
        s.data.push_back(toSample(0.95 * amp * std::sin(phase)));
    }
    s.relativeNote = 12;
    return s;
}

Sample snare() {
    Sample s;
    Noise noise{0x5eed};
    double phase = 0, low = 0;
    const int length = int(0.17 * kDrumRate);
    for (int i = 0; i < length; ++i) {
        const double t = i / kDrumRate;
        phase += 2 * std::numbers::pi * (185 - 40 * t / 0.17) / kDrumRate;
        const double n = noise.next();
        low += 0.45 * (n - low);  // keep some body, lose the harshest hiss
        const double rattle = (0.55 * n + 0.45 * low) * std::exp(-t / 0.055);
        const double body = std::sin(phase) * std::exp(-t / 0.03);
        s.data.push_back(toSample(0.75 * rattle + 0.5 * body));
    }
    s.volume = 54;
    s.panning = 0x78;
    s.relativeNote = 12;
    return s;
}

Sample hiHat() {
    Sample s;
    Noise noise{0xc0ffee};
    double previous = 0;
    const int length = int(0.06 * kDrumRate);
    for (int i = 0; i < length; ++i) {
        const double t = i / kDrumRate;
        const double n = noise.next();
        const double bright = n - previous;  // first difference: a cheap high-pass
        previous = n;
        s.data.push_back(toSample(0.45 * bright * std::exp(-t / 0.014)));
    }
    s.volume = 40;
    s.panning = 0x98;
    s.relativeNote = 12;
    return s;
}

// ---------------------------------------------------------------------------
// Instruments

struct Instrument {
    std::string name;
    Sample sample;
    std::vector<std::array<std::uint16_t, 2>> envelope;  // (tick, volume 0..64)
    std::uint16_t fadeout = 0;
    std::uint8_t vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
};

std::vector<Instrument> instruments() {
    return {
        {"pwm lead", pulseLead(), {{0, 64}, {3, 56}, {18, 44}, {90, 34}}, 1400, 48, 3, 14},
        {"chip square", chipSquare(), {{0, 64}, {5, 34}, {16, 14}, {36, 0}}, 0, 0, 0, 0},
        {"saw bass", sawBass(), {{0, 64}, {4, 50}, {20, 38}, {70, 30}}, 3000, 0, 0, 0},
        {"kick", kick(), {}, 0, 0, 0, 0},
        {"snare", snare(), {}, 0, 0, 0, 0},
        {"hi-hat", hiHat(), {}, 0, 0, 0, 0},
    };
}

// ---------------------------------------------------------------------------
// Song

struct Cell {
    std::uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct Pattern {
    std::array<std::array<Cell, kChannels>, kRows> rows{};
    Cell& at(int row, Channel channel) { return rows.at(row)[channel]; }
};

// "C-4" style names, with '#' for sharps: C-0 is note 1.
std::uint8_t note(std::string_view name) {
    static constexpr std::string_view letters = "C-C#D-D#E-F-F#G-G#A-A#B-";
    const std::size_t at = letters.find(name.substr(0, 2));
    if (name.size() != 3 || at == std::string_view::npos || at % 2)
        throw std::invalid_argument("bad note " + std::string(name));
    return static_cast<std::uint8_t>((name[2] - '0') * 12 + at / 2 + 1);
}

std::uint8_t volume(int v) { return static_cast<std::uint8_t>(0x10 + v); }

struct Chord {
    std::string_view root;  // bass note, octave 2
    bool minor;
};

using Progression = std::array<Chord, 4>;  // one chord a bar
constexpr Progression kVerse = {{{"C-2", false}, {"G-2", false}, {"A-2", true}, {"F-2", false}}};
constexpr Progression kBridge = {{{"A-2", true}, {"F-2", false}, {"C-2", false}, {"G-2", false}}};

// Eighth notes bouncing between the root and its octave.
void bassLine(Pattern& p, const Progression& chords) {
    for (int bar = 0; bar < 4; ++bar) {
        const std::uint8_t root = note(chords[bar].root);
        for (int eighth = 0; eighth < 8; ++eighth) {
            Cell& c = p.at(bar * 16 + eighth * 2, Bass);
            c.note = static_cast<std::uint8_t>(root + (eighth % 2 ? 12 : 0));
            c.instrument = SawBass;
            c.volume = volume(eighth % 2 ? 38 : 50);
        }
    }
}

// The chord as a fast tracker arpeggio, plucked on every eighth.
void arpeggio(Pattern& p, const Progression& chords) {
    for (int bar = 0; bar < 4; ++bar) {
        const std::uint8_t root = static_cast<std::uint8_t>(note(chords[bar].root) + 24);
        const std::uint8_t shape = chords[bar].minor ? 0x37 : 0x47;
        for (int row = 0; row < 16; ++row) {
            Cell& c = p.at(bar * 16 + row, Arp);
            if (row % 2 == 0) {
                c.note = root;
                c.instrument = ChipSquare;
                c.volume = volume(row % 4 == 0 ? 34 : 24);
            }
            c.effect = kArpeggio;
            c.param = shape;
        }
    }
}

enum class Beat { HatsOnly, KickAndHats, Full, FullWithFill };

void drums(Pattern& p, Beat beat) {
    for (int bar = 0; bar < 4; ++bar)
        for (int row = 0; row < 16; ++row) {
            const int at = bar * 16 + row;
            const bool fillBar = beat == Beat::FullWithFill && bar == 3;
            if (row % 2 == 0) {
                Cell& hat = p.at(at, Hats);
                hat.note = note("C-4");
                hat.instrument = HiHat;
                hat.volume = volume(row % 4 == 2 ? 40 : 26);
            }
            if (beat == Beat::HatsOnly)
                continue;
            Cell& c = p.at(at, Drums);
            const bool kick = row == 0 || row == 8 || (row == 10 && bar % 2 == 1);
            const bool snareHit = beat != Beat::KickAndHats &&
                                  (row == 4 || row == 12 || (fillBar && row >= 12) ||
                                   (fillBar && row == 10));
            if (snareHit) {
                c.note = note(fillBar && row > 12 ? "D-4" : "C-4");
                c.instrument = Snare;
                c.volume = volume(fillBar ? 36 + row * 2 : 64);
            } else if (kick) {
                c.note = note("C-4");
                c.instrument = Kick;
            }
        }
}

// One token per eighth note (two rows): a note name, "." to hold, "^" to
// release. The echo channel repeats the lead three rows later, quieter and
// on the other side.
void melody(Pattern& p, std::string_view tune) {
    int row = 0;
    std::size_t pos = 0;
    while (pos < tune.size()) {
        const std::size_t end = std::min(tune.find(' ', pos), tune.size());
        const std::string_view token = tune.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty())
            continue;
        if (row >= kRows)
            throw std::invalid_argument("melody longer than a pattern");
        if (token != ".") {
            const std::uint8_t n = token == "^" ? kKeyOff : note(token);
            Cell& lead = p.at(row, Lead);
            lead.note = n;
            lead.instrument = n == kKeyOff ? 0 : LeadSynth;
            if (row + 3 < kRows) {
                Cell& echo = p.at(row + 3, Echo);
                echo.note = n;
                echo.instrument = lead.instrument;
                echo.volume = n == kKeyOff ? 0 : volume(20);
                echo.effect = kSetPanning;
                echo.param = 0xc8;
            }
        }
        row += 2;
    }
}

std::vector<Pattern> compose() {
    std::vector<Pattern> patterns(4);

    // 0: intro, hats and kick under the chords; the snare joins with the fill.
    bassLine(patterns[0], kVerse);
    arpeggio(patterns[0], kVerse);
    drums(patterns[0], Beat::KickAndHats);
    for (int row = 56; row < 64; row += 2) {
        Cell& c = patterns[0].at(row, Drums);
        c.note = note("C-4");
        c.instrument = Snare;
        c.volume = volume(30 + row - 56 + 12 * (row == 62));
    }

    // 1: the tune.
    bassLine(patterns[1], kVerse);
    arpeggio(patterns[1], kVerse);
    drums(patterns[1], Beat::Full);
    melody(patterns[1], "E-5 G-5 C-6 G-5 E-6 . D-6 C-6 "
                        "B-5 . G-5 D-5 G-5 A-5 B-5 D-6 "
                        "C-6 . A-5 E-5 A-5 B-5 C-6 E-6 "
                        "D-6 . C-6 A-5 F-5 . G-5 ^");

    // 2: its answer, climbing higher.
    bassLine(patterns[2], kVerse);
    arpeggio(patterns[2], kVerse);
    drums(patterns[2], Beat::FullWithFill);
    melody(patterns[2], "E-6 . D-6 C-6 G-5 . C-6 E-6 "
                        "D-6 . B-5 G-5 D-6 E-6 D-6 B-5 "
                        "C-6 . E-6 . A-6 . G-6 E-6 "
                        "F-6 E-6 D-6 C-6 D-6 . . ^");

    // 3: bridge in the relative minor, turning back towards C.
    bassLine(patterns[3], kBridge);
    arpeggio(patterns[3], kBridge);
    drums(patterns[3], Beat::FullWithFill);
    melody(patterns[3], "A-5 . . C-6 E-6 . A-5 . "
                        "F-6 . E-6 C-6 A-5 . C-6 . "
                        "G-6 . E-6 C-6 G-5 . C-6 E-6 "
                        "D-6 . B-5 . G-5 A-5 B-5 D-6");
    return patterns;
}

// Intro once, then verse, answer, bridge, verse, answer, and round again.
constexpr std::uint8_t kOrder[] = {0, 1, 2, 3, 1, 2};
constexpr std::uint16_t kRestart = 1;

// ---------------------------------------------------------------------------
// XM writer

class Writer {
public:
    void u8(unsigned v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xff);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    // Fixed-width text field, padded with zeroes (or cut).
    void text(std::string_view s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void zeroes(std::size_t n) { out_.resize(out_.size() + n, 0); }
    std::size_t size() const { return out_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

void writeHeader(Writer& w, std::size_t patterns, std::size_t instrumentCount) {
    w.text("Extended Module: ", 17);
    w.text("Freaky1", 20);
    w.u8(0x1a);
    w.text("make-module", 20);
    w.u16(0x0104);
    w.u32(276);  // counted from this field: 20 bytes of fields + the order table
    w.u16(std::size(kOrder));
    w.u16(kRestart);
    w.u16(kChannels);
    w.u16(static_cast<unsigned>(patterns));
    w.u16(static_cast<unsigned>(instrumentCount));
    w.u16(1);  // linear frequency table
    w.u16(kTicksPerRow);
    w.u16(kBpm);
    for (int i = 0; i < 256; ++i)
        w.u8(i < int(std::size(kOrder)) ? kOrder[i] : 0);
}

// Cells are packed: a leading byte with bit 7 set says which of the five
// fields follow; a full cell is cheaper stored plainly.
void writePattern(Writer& w, const Pattern& p) {
    Writer data;
    for (const auto& row : p.rows)
        for (const Cell& c : row) {
            const std::uint8_t fields[] = {c.note, c.instrument, c.volume, c.effect, c.param};
            unsigned present = 0;
            for (int i = 0; i < 5; ++i)
                present |= fields[i] ? 1u << i : 0u;
            if (present != 0x1f)
                data.u8(0x80 | present);
            for (int i = 0; i < 5; ++i)
                if (present & (1u << i))
                    data.u8(fields[i]);
        }
    w.u32(9);  // header length
    w.u8(0);   // packing type
    w.u16(kRows);
    w.u16(static_cast<unsigned>(data.size()));
    for (std::uint8_t b : data.bytes())
        w.u8(b);
}

void writeInstrument(Writer& w, const Instrument& ins) {
    constexpr std::uint32_t headerSize = 263;
    const std::size_t start = w.size();
    w.u32(headerSize);
    w.text(ins.name, 22);
    w.u8(0);
    w.u16(1);   // one sample
    w.u32(40);  // sample header size
    w.zeroes(96);  // every note plays sample 0
    for (int i = 0; i < 12; ++i) {
        const bool used = i < int(ins.envelope.size());
        w.u16(used ? ins.envelope[i][0] : 0);
        w.u16(used ? ins.envelope[i][1] : 0);
    }
    w.zeroes(48);  // panning envelope, unused
    w.u8(static_cast<unsigned>(ins.envelope.size()));
    w.u8(0);
    w.zeroes(6);                         // sustain and loop points
    w.u8(ins.envelope.empty() ? 0 : 1);  // volume envelope on
    w.u8(0);
    w.u8(0);  // sine auto-vibrato
    w.u8(ins.vibratoSweep);
    w.u8(ins.vibratoDepth);
    w.u8(ins.vibratoRate);
    w.u16(ins.fadeout);
    w.zeroes(22);
    if (w.size() - start != headerSize)
        throw std::logic_error("instrument header size");

    const Sample& s = ins.sample;
    const auto length = static_cast<std::uint32_t>(s.data.size());
    w.u32(length);
    w.u32(0);
    w.u32(s.loop ? length : 0);
    w.u8(s.volume);
    w.u8(0);  // finetune
    w.u8(s.loop ? 1 : 0);  // forward loop, 8-bit
    w.u8(s.panning);
    w.u8(static_cast<std::uint8_t>(s.relativeNote));
    w.u8(0);
    w.text(ins.name, 22);

    // XM stores sample data as differences from the previous sample.
    std::int8_t previous = 0;
    for (std::int8_t v : s.data) {
        w.u8(static_cast<std::uint8_t>(v - previous));
        previous = v;
    }
}

std::vector<std::uint8_t> buildModule() {
    const std::vector<Pattern> patterns = compose();
    const std::vector<Instrument> ins = instruments();
    Writer w;
    writeHeader(w, patterns.size(), ins.size());
    for (const Pattern& p : patterns)
        writePattern(w, p);
    for (const Instrument& i : ins)
        writeInstrument(w, i);
    return w.bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make-module OUTPUT.xm\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> module = buildModule();
        std::FILE* f = std::fopen(argv[1], "wb");
        const bool ok = f && std::fwrite(module.data(), 1, module.size(), f) == module.size();
        if (!f || std::fclose(f) != 0 || !ok)
            throw std::runtime_error(std::string("cannot write ") + argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-module: %s\n", e.what());
        return 1;
    }
    return 0;
}
