#pragma once
// The extraction libraries' callbacks carry no pointer of ours, so a
// binding reaches the run a callback belongs to through one process-wide
// slot: a second session opened while one is open would take over the
// first one's callbacks. Each binding's session holds one of these.

#include "platform/SysUtils.h"

template <typename TSession>
class TOneLibrarySession {
public:
  explicit TOneLibrarySession(TSession* Session) {
    if (Open) throw Exception("An extraction is already running; wait for it to finish.");
    Open = Session;
  }
  ~TOneLibrarySession() { Open = nullptr; }
  TOneLibrarySession(const TOneLibrarySession&) = delete;
  TOneLibrarySession& operator=(const TOneLibrarySession&) = delete;

  // The open session, or none.
  static TSession* Current() { return Open; }

private:
  static inline TSession* Open = nullptr;
};
