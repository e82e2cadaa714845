// The waveOut side of output.h (Windows): a thread of ours keeps a few
// buffers queued on the device, refilling each as the device hands it back
// (an event per returned buffer); rendering holds the device lock.
#include "audio/output.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/bass.h"

namespace audio_output {
namespace {

// Enough queued for the device never to run dry while one is refilled.
constexpr size_t kQueuedBuffers = 3;
constexpr uint32_t kMinBufferFrames = 64;

struct Device {
  HWAVEOUT Handle = nullptr;
  HANDLE Returned = nullptr;  // set by the device for every buffer it is done with
  RenderFn Render = nullptr;
  uint32_t Frames = 0;
  std::vector<std::vector<int16_t>> Samples;
  std::vector<WAVEHDR> Headers;
  std::atomic<bool> Stopping{false};
  std::thread Feeder;
};

std::unique_ptr<Device> Open_;
std::recursive_mutex DeviceMutex;

std::string Utf8(const wchar_t* Text) {
  const int Length = ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
  if (Length <= 1) return {};
  std::string Out(static_cast<size_t>(Length - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Out.data(), Length, nullptr, nullptr);
  return Out;
}

void Fill(Device& D, WAVEHDR& Header, std::vector<int16_t>& Buffer) {
  {
    std::lock_guard<std::recursive_mutex> Lock(DeviceMutex);
    D.Render(Buffer.data(), D.Frames);
  }
  Header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  ::waveOutWrite(D.Handle, &Header, sizeof Header);
}

void Feed(Device* D) {
  for (size_t I = 0; I < kQueuedBuffers; ++I) Fill(*D, D->Headers[I], D->Samples[I]);
  while (!D->Stopping) {
    ::WaitForSingleObject(D->Returned, INFINITE);
    if (D->Stopping) break;
    for (size_t I = 0; I < kQueuedBuffers; ++I)
      if ((D->Headers[I].dwFlags & WHDR_DONE) != 0) Fill(*D, D->Headers[I], D->Samples[I]);
  }
}

}  // namespace

int32_t DeviceName(uint32_t Number, std::string& Name) {
  const UINT Count = ::waveOutGetNumDevs();
  if (Number == 0 || Number > Count) return BASS_ERROR_DEVICE;
  WAVEOUTCAPSW Caps{};
  if (::waveOutGetDevCapsW(Number - 1, &Caps, sizeof Caps) != MMSYSERR_NOERROR) return BASS_ERROR_DRIVER;
  Name = Utf8(Caps.szPname);
  return BASS_OK;
}

int32_t Open(int32_t Number, uint32_t Rate, uint32_t BufferMs, RenderFn Render, Format& Opened) {
  // No output device at all: nothing to play through, whichever was asked.
  const UINT Count = ::waveOutGetNumDevs();
  if (Count == 0) return BASS_ERROR_DRIVER;
  if (Number < -1 || (Number > 0 && static_cast<UINT>(Number) > Count)) return BASS_ERROR_DEVICE;
  const UINT Id = Number <= 0 ? WAVE_MAPPER : static_cast<UINT>(Number - 1);

  auto D = std::make_unique<Device>();
  D->Render = Render;
  D->Frames = std::max<uint32_t>(kMinBufferFrames, static_cast<uint32_t>(static_cast<uint64_t>(Rate) * BufferMs / 1000));
  D->Returned = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (D->Returned == nullptr) return BASS_ERROR_DRIVER;
  WAVEFORMATEX Wave{};
  Wave.wFormatTag = WAVE_FORMAT_PCM;
  Wave.nChannels = 2;
  Wave.nSamplesPerSec = Rate;
  Wave.wBitsPerSample = 16;
  Wave.nBlockAlign = static_cast<WORD>(Wave.nChannels * Wave.wBitsPerSample / 8);
  Wave.nAvgBytesPerSec = Rate * Wave.nBlockAlign;
  if (::waveOutOpen(&D->Handle, Id, &Wave, reinterpret_cast<DWORD_PTR>(D->Returned), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    ::CloseHandle(D->Returned);
    return BASS_ERROR_DRIVER;
  }
  // Opened paused, as the caller asks: queued buffers wait for Pause(false).
  ::waveOutPause(D->Handle);
  D->Samples.assign(kQueuedBuffers, std::vector<int16_t>(static_cast<size_t>(D->Frames) * 2));
  D->Headers.assign(kQueuedBuffers, WAVEHDR{});
  for (size_t I = 0; I < kQueuedBuffers; ++I) {
    WAVEHDR& H = D->Headers[I];
    H.lpData = reinterpret_cast<LPSTR>(D->Samples[I].data());
    H.dwBufferLength = static_cast<DWORD>(D->Samples[I].size() * sizeof(int16_t));
    ::waveOutPrepareHeader(D->Handle, &H, sizeof H);
  }
  Opened.Rate = Rate;
  Opened.Channels = 2;
  Opened.BufferFrames = D->Frames;
  Opened.Driver = "waveOut";
  Open_ = std::move(D);
  return BASS_OK;
}

void Close() {
  if (!Open_) return;
  Device& D = *Open_;
  D.Stopping = true;
  ::SetEvent(D.Returned);
  if (D.Feeder.joinable()) D.Feeder.join();
  ::waveOutReset(D.Handle);
  for (WAVEHDR& H : D.Headers) ::waveOutUnprepareHeader(D.Handle, &H, sizeof H);
  ::waveOutClose(D.Handle);
  ::CloseHandle(D.Returned);
  Open_.reset();
}

void Pause(bool Paused) {
  if (!Open_) return;
  // The feeding thread starts with the first playing: rendering begins
  // only once the caller is ready for it.
  if (!Paused && !Open_->Feeder.joinable()) Open_->Feeder = std::thread(Feed, Open_.get());
  if (Paused)
    ::waveOutPause(Open_->Handle);
  else
    ::waveOutRestart(Open_->Handle);
}

void Lock() { DeviceMutex.lock(); }
void Unlock() { DeviceMutex.unlock(); }

}  // namespace audio_output
