#include "platform/DesignData.h"

#include "platform/Component.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

const char kMagic[4] = {'M', 'I', 'D', '2'};

// Reads design data from a stream; every length is checked against what is
// left before anything is taken.
class TBlockReader {
public:
  explicit TBlockReader(TStream& Stream) : FStream(Stream) {}

  void Expect(const char* Magic, size_t Count) {
    if (Take(Count) != std::string(Magic, Count)) Damaged();
  }
  uint32_t U32() {
    Need(4);
    return FStream.ReadUInt32();
  }
  uint64_t U64() {
    Need(8);
    return FStream.ReadUInt64();
  }
  uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
  std::string Text() { return Take(U32()); }
  std::string Take(uint64_t Count) {
    // The check precedes the allocation, so a damaged length cannot ask for gigabytes that the
    // stream does not hold.
    Need(Count);
    std::string Out(static_cast<size_t>(Count), '\0');
    FStream.ReadBuffer(Out.data(), static_cast<int64_t>(Count));
    return Out;
  }
  // A binary value: left in the file when the stream is one.
  TDesignValue Binary(uint64_t Count) {
    Need(Count);
    TFileRange Range;
    if (FStream.ReadAsRange(static_cast<int64_t>(Count), Range)) return TDesignValue::Binary(Range);
    return TDesignValue::Binary(Take(Count));
  }
  bool AtEnd() { return FStream.Remaining() == 0; }
  [[noreturn]] static void Damaged() {
    throw EPayloadError("The installer's design data is damaged.");
  }

private:
  void Need(uint64_t Count) {
    // Remaining can be negative after a seek past the end; cast to unsigned as it is, that would
    // let huge lengths through.
    if (Count > static_cast<uint64_t>(std::max<int64_t>(FStream.Remaining(), 0))) Damaged();
  }
  TStream& FStream;
};

void PutText(TStream& Out, const std::string& S) {
  Out.WriteUInt32(static_cast<uint32_t>(S.size()));
  Out.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

void PutValue(TStream& Out, const TDesignValue& V) {
  Out.WriteBuffer(&V.Type, 1);
  if (V.Producer) {
    // The length is known once the bytes are out.
    const int64_t LengthAt = Out.Position();
    // Eight bytes are held for the length and filled in afterwards, so Out must allow seeking back
    // and overwriting. With LengthAt 20 and 100 bytes produced, End is 128 and the length 128 - 20
    // - 8 = 100.
    Out.WriteUInt64(0);
    V.Producer(Out);
    const int64_t End = Out.Position();
    Out.SetPosition(LengthAt);
    Out.WriteUInt64(static_cast<uint64_t>(End - LengthAt - 8));
    Out.SetPosition(End);
  } else if (V.Range) {
    Out.WriteUInt64(static_cast<uint64_t>(V.Range->Length));
    Out.CopyFrom(*V.Range);
  } else {
    Out.WriteUInt64(V.Bytes.size());
    Out.WriteBuffer(V.Bytes.data(), static_cast<int64_t>(V.Bytes.size()));
  }
}

// Feeds one component from its entry in the data, which is null when the data has none; then no
// reader is called and the component keeps what it had. Each name asked for and found is noted,
// for CheckAllUsed to compare afterwards.
class TDesignReader : public TFiler {
public:
  explicit TDesignReader(TDesignComponent* Values) : FValues(Values) {}

  void DefineProperty(const std::string& Name, TValueReader ReadData, TValueWriter, bool) override {
    TDesignProperty* P = Take(Name);
    if (!P) return;
    if (!P->Value.Range) return ReadData(P->Value);
    // A plain value wants its bytes at hand.
    TDesignValue Value = P->Value;
    // The copy drops the range and carries the bytes instead; the parsed value itself stays as it
    // is.
    Value.Range.reset();
    Value.Bytes.resize(static_cast<size_t>(P->Value.Range->Length));
    ReadAt(*P->Value.Range->File, P->Value.Range->Offset, Value.Bytes.data(), P->Value.Range->Length);
    ReadData(Value);
  }
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) override {
    if (TDesignProperty* P = Take(Name)) {
      // A value with a Producer has no bytes yet, and OpenStream does not run the producer to get
      // them.
      if (P->Value.Type != TValueType::vaBinary || P->Value.Producer) TBlockReader::Damaged();
      ReadData(*P->Value.OpenStream());
    }
  }
  // Must run after DefineProperties, because before it every value would count as unknown.
  void CheckAllUsed(const std::string& ComponentName) const {
    if (!FValues) return;
    for (const TDesignProperty& P : FValues->Properties)
      if (!FUsed.count(P.Name))
        throw EPayloadError("The installer's design data names a value \"" + ComponentName + "." + P.Name +
                            "\" that this installer does not have.");
  }

private:
  TDesignProperty* Take(const std::string& Name) {
    if (!FValues) return nullptr;
    TDesignProperty* P = FValues->Find(Name);
    if (P) FUsed[Name] = true;
    return P;
  }
  TDesignComponent* FValues;
  std::map<std::string, bool> FUsed;
};

// Collects into FOut the values that a component reports with HasData; for the others WriteData is
// not even called.
class TDesignWriter : public TFiler {
public:
  explicit TDesignWriter(TDesignComponent& Out) : FOut(Out) {}

  void DefineProperty(const std::string& Name, TValueReader, TValueWriter WriteData, bool HasData) override {
    if (HasData) FOut.Properties.push_back({Name, WriteData()});
  }
  void DefineBinaryProperty(const std::string& Name, TStreamProc, TStreamProc WriteData,
                            bool HasData) override {
    if (!HasData) return;
    TMemoryStream Stream;
    WriteData(Stream);
    FOut.Properties.push_back({Name, TDesignValue::Binary(Stream.Bytes())});
  }

private:
  TDesignComponent& FOut;
};

void ReadOne(TComponent& Component, TDesignData& Data) {
  TDesignReader Reader(Data.Find(Component.Name()));
  Component.DefineProperties(Reader);
  Reader.CheckAllUsed(Component.Name());
}

void WriteOne(TComponent& Component, TDesignData& Data) {
  TDesignComponent Entry{Component.Name(), {}};
  TDesignWriter Writer(Entry);
  Component.DefineProperties(Writer);
  // A component without values gets no entry, which TDesignReader takes as nothing to read.
  if (!Entry.Properties.empty()) Data.Components.push_back(std::move(Entry));
}

}  // namespace

namespace {
TDesignValue Plain(TValueType Type, std::string Bytes) {
  TDesignValue V;
  V.Type = Type;
  V.Bytes = std::move(Bytes);
  return V;
}
}  // namespace

TDesignValue TDesignValue::Int32(int32_t Value) {
  TMemoryStream B;
  B.WriteInt32(Value);
  return Plain(TValueType::vaInt32, B.Bytes());
}
TDesignValue TDesignValue::String(const std::string& Value) { return Plain(TValueType::vaString, Value); }
TDesignValue TDesignValue::Binary(const std::string& Value) { return Plain(TValueType::vaBinary, Value); }
TDesignValue TDesignValue::Binary(const TFileRange& Value) {
  TDesignValue V;
  V.Range = Value;
  return V;
}
TDesignValue TDesignValue::Binary(TProducer Value) {
  TDesignValue V;
  V.Producer = std::move(Value);
  return V;
}

std::unique_ptr<TStream> TDesignValue::OpenStream() const {
  if (Range) return std::make_unique<TFileRangeStream>(*Range);
  return std::make_unique<TMemoryStream>(Bytes);
}
TDesignValue TDesignValue::Boolean(bool Value) {
  return Plain(TValueType::vaBoolean, std::string(1, Value ? '\1' : '\0'));
}

int32_t TDesignValue::AsInt32() const {
  // The length is checked along with the type, since Parse accepts whatever length the data gives
  // for a tag.
  if (Type != TValueType::vaInt32 || Bytes.size() != 4) TBlockReader::Damaged();
  TMemoryStream R(Bytes);
  return R.ReadInt32();
}
const std::string& TDesignValue::AsString() const {
  if (Type != TValueType::vaString) TBlockReader::Damaged();
  return Bytes;
}
bool TDesignValue::AsBoolean() const {
  if (Type != TValueType::vaBoolean || Bytes.size() != 1) TBlockReader::Damaged();
  return Bytes[0] != 0;
}

TDesignProperty* TDesignComponent::Find(const std::string& PropertyName) {
  for (TDesignProperty& P : Properties)
    if (P.Name == PropertyName) return &P;
  return nullptr;
}

// After the magic and a component count, each component is a name, a property count and its
// properties; a property is a name, a one-byte tag, an eight-byte length and the bytes. Names have
// a four-byte length in front, so an int32 called "Left" takes 4 + 4 + 1 + 8 + 4 = 21 bytes.
TDesignData TDesignData::Parse(TStream& Stream) {
  TBlockReader R(Stream);
  R.Expect(kMagic, 4);
  TDesignData Data;
  const uint32_t ComponentCount = R.U32();
  for (uint32_t C = 0; C < ComponentCount; ++C) {
    TDesignComponent Component;
    Component.Name = R.Text();
    const uint32_t PropertyCount = R.U32();
    for (uint32_t P = 0; P < PropertyCount; ++P) {
      TDesignProperty Property;
      Property.Name = R.Text();
      const uint8_t Tag = R.U8();
      // Accepts the tags from vaInt32 to vaBoolean; a type added outside that span would be
      // refused here.
      if (Tag < static_cast<uint8_t>(TValueType::vaInt32) || Tag > static_cast<uint8_t>(TValueType::vaBoolean))
        TBlockReader::Damaged();
      const auto Type = static_cast<TValueType>(Tag);
      const uint64_t Length = R.U64();
      if (Type == TValueType::vaBinary) {
        Property.Value = R.Binary(Length);
      } else {
        Property.Value.Type = Type;
        Property.Value.Bytes = R.Take(Length);
      }
      Component.Properties.push_back(std::move(Property));
    }
    Data.Components.push_back(std::move(Component));
  }
  // Bytes left over mean that the counts do not fit the data.
  if (!R.AtEnd()) TBlockReader::Damaged();
  return Data;
}

TDesignData TDesignData::Parse(const TFileRange& Block) {
  TFileRangeStream Stream(Block);
  return Parse(Stream);
}

TDesignData TDesignData::Parse(const std::string& Bytes) {
  TMemoryStream Stream(Bytes);
  return Parse(Stream);
}

// The order and widths here must mirror Parse; changing one side alone makes existing data
// unreadable.
void TDesignData::Serialize(TStream& Out) const {
  Out.WriteBuffer(kMagic, 4);
  Out.WriteUInt32(static_cast<uint32_t>(Components.size()));
  for (const TDesignComponent& C : Components) {
    PutText(Out, C.Name);
    Out.WriteUInt32(static_cast<uint32_t>(C.Properties.size()));
    for (const TDesignProperty& P : C.Properties) {
      PutText(Out, P.Name);
      PutValue(Out, P.Value);
    }
  }
}

std::string TDesignData::Serialize() const {
  TMemoryStream Out;
  Serialize(Out);
  return Out.Bytes();
}

TDesignComponent* TDesignData::Find(const std::string& ComponentName) {
  for (TDesignComponent& C : Components)
    if (C.Name == ComponentName) return &C;
  return nullptr;
}

TDesignComponent& TDesignData::FindOrAdd(const std::string& ComponentName) {
  if (TDesignComponent* C = Find(ComponentName)) return *C;
  Components.push_back({ComponentName, {}});
  return Components.back();
}

void ReadComponentDesign(TComponent& Root, TDesignData& Data) {
  // Names are checked before a value is applied, so an unknown part leaves the tree untouched.
  for (const TDesignComponent& C : Data.Components)
    if (C.Name != Root.Name() && !Root.FindComponent(C.Name))
      throw EPayloadError("The installer's design data names a part \"" + C.Name +
                          "\" that this installer does not have.");
  ReadOne(Root, Data);
  // Reaches the root's own components, not what those own in turn. DefineProperties must not add
  // or remove components of the root here, as the loop walks the live list.
  for (TComponent* C : Root.Components()) ReadOne(*C, Data);
}

TDesignData WriteComponentDesign(TComponent& Root) {
  TDesignData Data;
  WriteOne(Root, Data);
  for (TComponent* C : Root.Components()) WriteOne(*C, Data);
  return Data;
}

TDesignData TDesignData::Take(const std::string& ComponentName) {
  TDesignData Own;
  for (auto It = Components.begin(); It != Components.end();) {
    if (It->Name == ComponentName) {
      Own.Components.push_back(std::move(*It));
      It = Components.erase(It);
    } else {
      ++It;
    }
  }
  return Own;
}
