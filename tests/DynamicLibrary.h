#pragma once
// Loading a library the way the installer does: dlopen on Linux,
// LoadLibrary on Windows. Both throw std::runtime_error with the system's
// reason when the library or the symbol is missing.

#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

inline void* LoadTestLibrary(const std::string& Path) {
#if defined(_WIN32)
  HMODULE H = ::LoadLibraryA(Path.c_str());
  if (H == nullptr) throw std::runtime_error("LoadLibrary " + Path + " failed: error " + std::to_string(::GetLastError()));
  return reinterpret_cast<void*>(H);
#else
  void* H = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (H == nullptr) throw std::runtime_error(::dlerror());
  return H;
#endif
}

inline void* FindTestSymbol(void* Library, const char* Name) {
#if defined(_WIN32)
  void* P = reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(Library), Name));
#else
  void* P = ::dlsym(Library, Name);
#endif
  if (P == nullptr) throw std::runtime_error(std::string("missing ") + Name);
  return P;
}
