#pragma once
// Loading a run-time library by file name from a folder, and resolving its
// entry points by name, all or nothing: a library that lacks any of them is
// released again and counts as not loaded. Every binding loads through here.

#include <functional>
#include <string>
#include <vector>

struct TEntryPoint {
  const char* Name;
  std::function<void(void* Address)> Bind;
};

// An entry point that fills Slot, a function pointer of the binding.
template <class F>
TEntryPoint EntryPoint(const char* Name, F*& Slot) {
  return {Name, [&Slot](void* Address) { Slot = reinterpret_cast<F*>(Address); }};
}

// A library's failure as a user is told it where there is room for the
// loader's words: the binding's own sentence, then why (Reason, empty when
// there is none to give).
std::string WithLoadReason(const std::string& Text, const std::string& Reason);

class TLibrary {
public:
  TLibrary() = default;
  ~TLibrary() { Unload(); }
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;

  // Loads Folder + Name (the name found without regard to letter case, as
  // every support file is) and binds every entry point, or, when any is
  // missing, none. True when loaded now or before; false, with LastError()
  // saying why (the loader's words, naming the file), otherwise.
  bool Load(const std::string& Folder, const std::string& Name, const std::vector<TEntryPoint>& EntryPoints);
  void Unload();
  bool Loaded() const { return FHandle != nullptr; }
  const std::string& LastError() const { return FLastError; }

private:
  // Looks up every entry point in the library just loaded from Path through
  // Lookup and binds them all, or, when one is missing, binds none, unloads
  // it and says which were missing.
  bool BindAll(const std::string& Path, const std::vector<TEntryPoint>& EntryPoints,
               void* (*Lookup)(void* Handle, const char* Name));

  void* FHandle = nullptr;
  std::string FLastError;
};
