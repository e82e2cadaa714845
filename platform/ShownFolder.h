#pragma once
// How a path in the support folder is named to the user.

#include <string>

// The support folder is opened through the handle the installer holds on
// it ("/proc/self/fd/N/"), which keeps a folder swapped in meanwhile from
// being used; a user knows it by its real path. Paths are opened as given
// and named to the user through Shown.
struct TShownFolder {
  // Both end in '/'; an empty AccessPath names every path as it is.
  std::string AccessPath;
  std::string Path;

  std::string Shown(const std::string& Opened) const {
    if (AccessPath.empty() || Opened.compare(0, AccessPath.size(), AccessPath) != 0) return Opened;
    return Path + Opened.substr(AccessPath.size());
  }
  // Text (a loader's message, say) with every path through the handle
  // named by the real one.
  std::string ShownIn(std::string Text) const {
    if (AccessPath.empty()) return Text;
    for (size_t At = Text.find(AccessPath); At != std::string::npos; At = Text.find(AccessPath, At + Path.size()))
      Text.replace(At, AccessPath.size(), Path);
    return Text;
  }
};
