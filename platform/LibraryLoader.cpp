#include "platform/LibraryLoader.h"

#include <vector>

std::string WithLoadReason(const std::string& Text, const std::string& Reason) {
  return Reason.empty() ? Text : Text + " (" + Reason + ")";
}

bool TLibrary::BindAll(const std::string& Path, const std::vector<TEntryPoint>& EntryPoints,
                       void* (*Lookup)(void* Handle, const char* Name)) {
  // Every address is looked up before any is handed out: a library that
  // lacks one leaves the binding's pointers as they were.
  std::vector<void*> Addresses;
  std::string Missing;
  for (const TEntryPoint& E : EntryPoints) {
    Addresses.push_back(Lookup(FHandle, E.Name));
    if (!Addresses.back()) Missing += (Missing.empty() ? "" : ", ") + std::string(E.Name);
  }
  if (!Missing.empty()) {
    FLastError = Path + " lacks the entry point" + (Missing.find(',') == std::string::npos ? " " : "s ") + Missing;
    Unload();
    return false;
  }
  for (size_t I = 0; I < EntryPoints.size(); ++I) EntryPoints[I].Bind(Addresses[I]);
  return true;
}
