/*
 * Hands each message box to one replaceable handler, falling back to stderr while that handler is
 * empty.
 */
#include "platform/Dialogs.h"

#include <cstdio>

namespace {
// Built on first use, so static initialisers may call it.
TMessageBoxHandler& Handler() {
  static TMessageBoxHandler Instance;
  return Instance;
}
}  // namespace

void SetMessageBoxHandler(TMessageBoxHandler NewHandler) { Handler() = std::move(NewHandler); }

void ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgDlgType Type) {
  if (Handler()) return Handler()(Text, Caption, Type);
  std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
}
