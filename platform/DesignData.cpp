#include "platform/DesignData.h"

#include "platform/Component.h"
#include "platform/SysUtils.h"

#include <cstring>
#include <map>

namespace {

const char kMagic[4] = {'M', 'I', 'D', 'D'};

class TBlockReader {
public:
  explicit TBlockReader(const std::string& Bytes) : FBytes(Bytes) {}

  void Expect(const char* Magic, size_t Count) {
    if (Take(Count) != std::string(Magic, Count)) Damaged();
  }
  uint32_t U32() {
    const std::string B = Take(4);
    return uint32_t(uint8_t(B[0])) | uint32_t(uint8_t(B[1])) << 8 | uint32_t(uint8_t(B[2])) << 16 |
           uint32_t(uint8_t(B[3])) << 24;
  }
  uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
  std::string Text() { return Take(U32()); }
  std::string Take(uint64_t Count) {
    if (Count > FBytes.size() - FPos) Damaged();
    std::string Out = FBytes.substr(FPos, static_cast<size_t>(Count));
    FPos += static_cast<size_t>(Count);
    return Out;
  }
  bool AtEnd() const { return FPos == FBytes.size(); }
  [[noreturn]] static void Damaged() {
    throw EPayloadError("The installer's design data is damaged.");
  }

private:
  const std::string& FBytes;
  size_t FPos = 0;
};

void PutU32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>(V >> (8 * I)));
}

void PutText(std::string& Out, const std::string& S) {
  PutU32(Out, static_cast<uint32_t>(S.size()));
  Out += S;
}

class TDesignReader : public TFiler {
public:
  explicit TDesignReader(TDesignComponent* Values) : FValues(Values) {}

  void DefineProperty(const std::string& Name, TValueReader ReadData, TValueWriter, bool) override {
    if (TDesignProperty* P = Take(Name)) ReadData(P->Value);
  }
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc, bool) override {
    if (TDesignProperty* P = Take(Name)) {
      if (P->Value.Type != TValueType::vaBinary) TBlockReader::Damaged();
      TMemoryStream Stream(P->Value.Bytes);
      ReadData(Stream);
    }
  }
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
  if (!Entry.Properties.empty()) Data.Components.push_back(std::move(Entry));
}

}  // namespace

TDesignValue TDesignValue::Int32(int32_t Value) {
  std::string B;
  PutU32(B, static_cast<uint32_t>(Value));
  return {TValueType::vaInt32, B};
}
TDesignValue TDesignValue::String(const std::string& Value) { return {TValueType::vaString, Value}; }
TDesignValue TDesignValue::Binary(const std::string& Value) { return {TValueType::vaBinary, Value}; }
TDesignValue TDesignValue::Boolean(bool Value) {
  return {TValueType::vaBoolean, std::string(1, Value ? '\1' : '\0')};
}

int32_t TDesignValue::AsInt32() const {
  if (Type != TValueType::vaInt32 || Bytes.size() != 4) TBlockReader::Damaged();
  TBlockReader R(Bytes);
  return static_cast<int32_t>(R.U32());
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

TDesignData TDesignData::Parse(const std::string& Bytes) {
  TBlockReader R(Bytes);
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
      if (Tag < 1 || Tag > 4) TBlockReader::Damaged();
      Property.Value.Type = static_cast<TValueType>(Tag);
      Property.Value.Bytes = R.Text();
      Component.Properties.push_back(std::move(Property));
    }
    Data.Components.push_back(std::move(Component));
  }
  if (!R.AtEnd()) TBlockReader::Damaged();
  return Data;
}

std::string TDesignData::Serialize() const {
  std::string Out(kMagic, 4);
  PutU32(Out, static_cast<uint32_t>(Components.size()));
  for (const TDesignComponent& C : Components) {
    PutText(Out, C.Name);
    PutU32(Out, static_cast<uint32_t>(C.Properties.size()));
    for (const TDesignProperty& P : C.Properties) {
      PutText(Out, P.Name);
      Out.push_back(static_cast<char>(P.Value.Type));
      PutText(Out, P.Value.Bytes);
    }
  }
  return Out;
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
  for (const TDesignComponent& C : Data.Components)
    if (C.Name != Root.Name() && !Root.FindComponent(C.Name))
      throw EPayloadError("The installer's design data names a part \"" + C.Name +
                          "\" that this installer does not have.");
  ReadOne(Root, Data);
  for (TComponent* C : Root.Components()) ReadOne(*C, Data);
}

TDesignData WriteComponentDesign(TComponent& Root) {
  TDesignData Data;
  WriteOne(Root, Data);
  for (TComponent* C : Root.Components()) WriteOne(*C, Data);
  return Data;
}
