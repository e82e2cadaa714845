// Runs sync procedures on a thread of their own. The audio thread only
// queues a call, under the device lock; the procedure then runs with no
// lock held, so it may call back into the library without deadlock.
#pragma once

#include "audio/bass.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class SyncDispatcher {
public:
  SyncDispatcher();
  // Stops the thread once the call in progress has returned; queued calls
  // are dropped. Called from a procedure itself, the thread is let go and
  // ends when that procedure returns.
  ~SyncDispatcher();
  SyncDispatcher(const SyncDispatcher&) = delete;
  SyncDispatcher& operator=(const SyncDispatcher&) = delete;

  void Queue(HSYNC Sync, HCHANNEL Channel, uint32_t Data, BASS_SYNCPROC Proc, void* User);
  // Drops the queued calls of Sync.
  void Forget(HSYNC Sync);

private:
  struct Call {
    HSYNC Sync;
    HCHANNEL Channel;
    uint32_t Data;
    BASS_SYNCPROC Proc;
    void* User;
  };
  // Shared with the thread, which may outlive the dispatcher (see above).
  struct Shared {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<Call> Calls;
    bool Stopping = false;
  };
  static void Run(std::shared_ptr<Shared> State);

  std::shared_ptr<Shared> FState;
  std::thread FThread;
};
