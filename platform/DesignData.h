#pragma once
// Design data: the values a window's design carries beyond its code (stored
// files, bitmaps, texts), as named and typed values per component. It is the
// block the installer carries at the end of its own file.
//
// Layout (little-endian): "MID2", u32 component count, then per component
//   u32 name length, name, u32 property count, then per property
//   u32 name length, name, u8 value tag, u64 byte count, bytes.
//
// Read from the installer's file, a binary value stays where it lies (a
// range of the file) until a component reads it through a stream; the
// stored files are written out the same way, piece by piece.

#include "platform/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TComponent;

enum class TValueType : uint8_t { vaInt32 = 1, vaString = 2, vaBinary = 3, vaBoolean = 4 };

struct TDesignValue {
  using TProducer = std::function<void(TStream&)>;

  TValueType Type = TValueType::vaBinary;
  std::string Bytes;
  // A binary value left in the file it was read from.
  std::optional<TFileRange> Range;
  // A binary value that writes itself into the output when the data is
  // written, so that it is never held whole.
  TProducer Producer;

  static TDesignValue Int32(int32_t Value);
  static TDesignValue String(const std::string& Value);
  static TDesignValue Binary(const std::string& Value);
  static TDesignValue Binary(const TFileRange& Value);
  static TDesignValue Binary(TProducer Value);
  static TDesignValue Boolean(bool Value);
  // A stream over a binary value's bytes (not for a produced value).
  std::unique_ptr<TStream> OpenStream() const;
  // Each accessor checks the tag: a value of another type is damaged data.
  int32_t AsInt32() const;
  const std::string& AsString() const;
  bool AsBoolean() const;
};

struct TDesignProperty {
  std::string Name;
  TDesignValue Value;
};

struct TDesignComponent {
  std::string Name;
  std::vector<TDesignProperty> Properties;
  TDesignProperty* Find(const std::string& PropertyName);
};

struct TDesignData {
  std::vector<TDesignComponent> Components;

  // Throws EPayloadError when the bytes are not well-formed design data.
  // From a file (a TFileRangeStream), binary values are kept as ranges.
  static TDesignData Parse(TStream& Stream);
  static TDesignData Parse(const TFileRange& Block);
  static TDesignData Parse(const std::string& Bytes);
  // Out must be able to seek back: a produced value's length is filled in
  // after its bytes.
  void Serialize(TStream& Out) const;
  std::string Serialize() const;
  TDesignComponent* Find(const std::string& ComponentName);
  TDesignComponent& FindOrAdd(const std::string& ComponentName);
  // The design values of the components named ComponentName, taken out of
  // this block: each window reads its own (the installation window's travel
  // in the same block as the main window's).
  TDesignData Take(const std::string& ComponentName);
};

// What a component's DefineProperties talks to. The reader hands each
// defined property its stored value; the writer collects them.
class TFiler {
public:
  using TValueReader = std::function<void(const TDesignValue&)>;
  using TValueWriter = std::function<TDesignValue()>;
  using TStreamProc = std::function<void(TStream&)>;

  virtual ~TFiler() = default;
  virtual void DefineProperty(const std::string& Name, TValueReader ReadData, TValueWriter WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
};

// Applies design data to a component tree: Root's own values are found under
// its name, each owned component's under its name. A stored value that no
// component defines is an error: the data does not belong to this window.
void ReadComponentDesign(TComponent& Root, TDesignData& Data);
// Collects the defined values of Root and its owned components.
TDesignData WriteComponentDesign(TComponent& Root);
