#include "platform/LibraryLoader.h"

std::string WithLoadReason(const std::string& Text, const std::string& Reason) {
  return Reason.empty() ? Text : Text + " (" + Reason + ")";
}
