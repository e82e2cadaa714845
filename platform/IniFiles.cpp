#include "platform/IniFiles.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {


std::string Unquote(const std::string& V) {
  // A lone quote has size 1 and stays as it is; two quotes with nothing between them give an empty
  // value.
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front())
    return V.substr(1, V.size() - 2);
  return V;
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  std::ifstream In(FFileName, std::ios::binary);
  if (!In) return Default;
  std::string Line;
  bool InSection = false;
  while (std::getline(In, Line)) {
    const std::string T = IniTrim(Line);
    if (T.empty()) continue;
    if (T.front() == '[') {
      const size_t Close = T.find(']');
      InSection = Close != std::string::npos && IniSameName(IniTrim(T.substr(1, Close - 1)), IniTrim(Section));
      continue;
    }
    if (!InSection) continue;
    const size_t Eq = T.find('=');
    if (Eq == std::string::npos || !IniSameName(IniTrim(T.substr(0, Eq)), IniTrim(Ident))) continue;
    std::string Value = Unquote(IniTrim(T.substr(Eq + 1)));
    if (Value.size() > kMaxValueLength) Value.resize(kMaxValueLength);
    return Value;
  }
  return Default;
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const {
  return TryStrToInt(ReadString(Section, Ident, "")).value_or(Default);
}

std::optional<int32_t> TryStrToInt(const std::string& S) {
  // No trimming here: the reader has already dropped the blanks around an
  // unquoted value, and blanks inside quotes are part of the value.
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == '+' || S[I] == '-')) Negative = S[I++] == '-';
  int Base = 10;
  if (I < S.size() && S[I] == '$') {
    Base = 16;
    ++I;
  } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
    Base = 16;
    I += 2;
  }
  if (I >= S.size()) return std::nullopt;
  uint64_t Value = 0;
  for (; I < S.size(); ++I) {
    const int D = Base == 16 ? HexDigit(S[I]) : (std::isdigit(static_cast<unsigned char>(S[I])) ? S[I] - '0' : -1);
    if (D < 0) return std::nullopt;
    Value = Value * Base + D;
    // Checked after each digit: Value stays below 2^32, so the next multiplication cannot overflow
    // 64 bits however long the text is.
    if (Value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (Base == 16) {
    // Hexadecimal gives the 32-bit pattern: $FFFFFFFF is -1.
    const uint32_t Bits = static_cast<uint32_t>(Value);
    // Unsigned negation wraps without overflow: "-$1" gives the pattern FFFFFFFF, which is -1.
    return static_cast<int32_t>(Negative ? 0u - Bits : Bits);
  }
  // Widened so that "-2147483648" passes while "2147483648" is refused.
  const int64_t Signed = Negative ? -static_cast<int64_t>(Value) : static_cast<int64_t>(Value);
  if (Signed < INT32_MIN || Signed > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(Signed);
}

std::string IniTrim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == ' ' || S[B] == '\t')) ++B;
  while (E > B && (S[E - 1] == ' ' || S[E - 1] == '\t' || S[E - 1] == '\r')) --E;
  return S.substr(B, E - B);
}

bool IniSameName(const std::string& A, const std::string& B) {
  return A.size() == B.size() && ::strncasecmp(A.data(), B.data(), A.size()) == 0;
}
