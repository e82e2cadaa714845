#include "tools/IniEdit.h"

#include <strings.h>

namespace {

std::string Trim(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == ' ' || S[B] == '\t')) ++B;
  while (E > B && (S[E - 1] == ' ' || S[E - 1] == '\t' || S[E - 1] == '\r')) --E;
  return S.substr(B, E - B);
}

bool SameText(const std::string& A, const std::string& B) { return ::strcasecmp(A.c_str(), B.c_str()) == 0; }

// The section a line opens, or none.
bool SectionOf(const std::string& Line, std::string& Section) {
  const std::string T = Trim(Line);
  if (T.empty() || T.front() != '[') return false;
  const size_t Close = T.find(']');
  Section = Close == std::string::npos ? "" : Trim(T.substr(1, Close - 1));
  return true;
}

bool IsKeyLine(const std::string& Line, const char* Ident) {
  const std::string T = Trim(Line);
  const size_t Eq = T.find('=');
  return Eq != std::string::npos && SameText(Trim(T.substr(0, Eq)), Ident);
}

// Quoted, so that blanks at either end stay part of the value.
std::string Assignment(const TIniKey& Key, const std::string& Value, const std::string& Eol) {
  return std::string(Key.Ident) + "=\"" + Value + "\"" + Eol;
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
  if (!Lines.empty() && Lines.back().back() != '\n') Lines.back() += Eol;
  for (const auto& [Key, Value] : Values) {
    bool InSection = false, Done = false;
    size_t FirstSection = Lines.size();
    std::string Section;
    for (size_t I = 0; I < Lines.size() && !Done; ++I) {
      if (SectionOf(Lines[I], Section)) {
        InSection = SameText(Section, Key.Section);
        if (InSection && FirstSection == Lines.size()) FirstSection = I;
      } else if (InSection && IsKeyLine(Lines[I], Key.Ident)) {
        Lines[I] = Assignment(Key, Value, Eol);
        Done = true;
      }
    }
    if (Done) continue;
    if (FirstSection < Lines.size()) {
      Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(FirstSection) + 1, Assignment(Key, Value, Eol));
    } else {
      Lines.push_back("[" + std::string(Key.Section) + "]" + Eol);
      Lines.push_back(Assignment(Key, Value, Eol));
    }
  }
  std::string Out;
  for (const auto& L : Lines) Out += L;
  return Out;
}
