/*
 * Edits INI text line by line and puts it back together. SetIniValues cuts the text into lines
 * and, for each value in turn, looks for its key with SectionOf and IsKeyLine; Assignment builds
 * the new line, and ValueQuoted tells how the old one was written. A value works on the lines the
 * earlier ones left, so a section added for one key is found by the next.
 */
#include "tools/IniEdit.h"

namespace {

// The section a line opens, or none.
bool SectionOf(const std::string& Line, std::string& Section) {
  const std::string T = IniTrim(Line);
  if (T.empty() || T.front() != '[') return false;
  const size_t Close = T.find(']');
  // A header with no ']' still ends the section before it: "[Disk" gives an empty name, so the
  // keys below it are not taken for the old section's.
  Section = Close == std::string::npos ? "" : IniTrim(T.substr(1, Close - 1));
  return true;
}

bool IsKeyLine(const std::string& Line, const char* Ident) {
  const std::string T = IniTrim(Line);
  const size_t Eq = T.find('=');
  return Eq != std::string::npos && IniSameName(IniTrim(T.substr(0, Eq)), Ident);
}

// The value is written as the line it replaces wrote it, quoted or not;
// a value with blanks at either end is quoted, or they would be lost.
std::string Assignment(const TIniKey& Key, const std::string& Value, const std::string& Eol, bool WasQuoted) {
  const bool Blanks = !Value.empty() && (Value.front() == ' ' || Value.front() == '\t' || Value.back() == ' ' ||
                                         Value.back() == '\t');
  const bool Quote = WasQuoted || Blanks;
  return std::string(Key.Ident) + "=" + (Quote ? "\"" + Value + "\"" : Value) + Eol;
}

bool ValueQuoted(const std::string& Line) {
  std::string Value = Line.substr(Line.find('=') + 1);
  if (!Value.empty() && Value.back() == '\n') Value.pop_back();
  Value = IniTrim(Value);
  return Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front();
}

}  // namespace

std::string SetIniValues(const std::string& Text, const std::vector<std::pair<TIniKey, std::string>>& Values) {
  std::vector<std::string> Lines;  // each with its line end
  for (size_t At = 0; At < Text.size();) {
    const size_t End = Text.find('\n', At);
    const size_t Next = End == std::string::npos ? Text.size() : End + 1;
    Lines.push_back(Text.substr(At, Next - At));
    At = Next;
  }
  const std::string Eol = Text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // A last line without an end gets one, or a line added below would run on from it.
  if (!Lines.empty() && Lines.back().back() != '\n') Lines.back() += Eol;
  for (const auto& [Key, Value] : Values) {
    bool InSection = false, Done = false;
    size_t FirstSection = Lines.size();
    std::string Section;
    for (size_t I = 0; I < Lines.size() && !Done; ++I) {
      if (SectionOf(Lines[I], Section)) {
        InSection = IniSameName(Section, Key.Section);
        // The first section of the name is kept for an insertion, but the search goes on: the key
        // may stand in a later section of the same name.
        if (InSection && FirstSection == Lines.size()) FirstSection = I;
      } else if (InSection && IsKeyLine(Lines[I], Key.Ident)) {
        Lines[I] = Assignment(Key, Value, Eol, ValueQuoted(Lines[I]));
        Done = true;
      }
    }
    if (Done) continue;
    if (FirstSection < Lines.size()) {
      // Since each goes in right below the header, two missing keys of one section end up in the
      // reverse of their order in Values.
      Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(FirstSection) + 1, Assignment(Key, Value, Eol, false));
    } else {
      Lines.push_back("[" + std::string(Key.Section) + "]" + Eol);
      Lines.push_back(Assignment(Key, Value, Eol, false));
    }
  }
  std::string Out;
  for (const auto& L : Lines) Out += L;
  return Out;
}
