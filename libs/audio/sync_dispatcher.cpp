/*
 * Queue appends a call under the mutex and wakes the worker, which takes calls out in order and
 * runs each with the mutex released, until the destructor sets Stopping.
 */
#include "audio/sync_dispatcher.h"

#include <algorithm>

SyncDispatcher::SyncDispatcher() : FState(std::make_shared<Shared>()), FThread(Run, FState) {}

SyncDispatcher::~SyncDispatcher() {
  {
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    FState->Stopping = true;
    FState->Calls.clear();
  }
  FState->Wake.notify_all();
  // A thread cannot join itself, so this case detaches; Run's own shared_ptr then keeps the state
  // alive.
  if (FThread.get_id() == std::this_thread::get_id())
    FThread.detach();
  else
    FThread.join();
}

void SyncDispatcher::Queue(HSYNC Sync, HCHANNEL Channel, uint32_t Data, BASS_SYNCPROC Proc, void* User) {
  {
    std::lock_guard<std::mutex> Lock(FState->Mutex);
    if (FState->Stopping) return;
    FState->Calls.push_back({Sync, Channel, Data, Proc, User});
  }
  FState->Wake.notify_one();
}

void SyncDispatcher::Forget(HSYNC Sync) {
  std::lock_guard<std::mutex> Lock(FState->Mutex);
  auto& Calls = FState->Calls;
  Calls.erase(std::remove_if(Calls.begin(), Calls.end(), [Sync](const Call& C) { return C.Sync == Sync; }),
              Calls.end());
}

void SyncDispatcher::Run(std::shared_ptr<Shared> State) {
  std::unique_lock<std::mutex> Lock(State->Mutex);
  for (;;) {
    State->Wake.wait(Lock, [&] { return State->Stopping || !State->Calls.empty(); });
    if (State->Stopping) return;
    // Copied before the pop, since the deque may change while the procedure runs; Forget cannot
    // recall a call already taken here.
    const Call C = State->Calls.front();
    State->Calls.pop_front();
    Lock.unlock();
    C.Proc(C.Sync, C.Channel, C.Data, C.User);
    Lock.lock();
  }
}
