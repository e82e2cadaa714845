#pragma once
// A read-only INI reader with the classic profile-file rules: section and key
// names match without regard to letter case, blanks around names and values
// are dropped, one pair of matching quotes around a value is removed, values
// are cut at 2047 characters, and anything missing gives the caller's
// default. The file is read afresh at every call and never cached.

#include <cstdint>
#include <optional>
#include <string>

// One key of an INI file: its section and its name.
struct TIniKey {
  const char* Section;
  const char* Ident;
};

class TIniFile {
public:
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
  std::string ReadString(const TIniKey& Key, const std::string& Default) const {
    return ReadString(Key.Section, Key.Ident, Default);
  }
  int32_t ReadInteger(const TIniKey& Key, int32_t Default) const { return ReadInteger(Key.Section, Key.Ident, Default); }

  static constexpr size_t kMaxValueLength = 2047;

private:
  std::string FFileName;
};

// The reader's rules for the text of a line, for the tools that edit such
// a file and must find what the reader finds: blanks (and a line's CR)
// around a name or value are dropped, and names match without regard to
// letter case.
std::string IniTrim(const std::string& S);
bool IniSameName(const std::string& A, const std::string& B);

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; anything
// else (empty, stray letters or blanks, out of the signed 32-bit range) is
// no number.
std::optional<int32_t> TryStrToInt(const std::string& Text);
