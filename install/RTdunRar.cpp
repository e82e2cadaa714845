#include "install/RTdunRar.h"

#include "install/LibrarySession.h"

#include "platform/FileUtils.h"
#include "platform/LibraryLoader.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Each pointer takes its type from the library header's own declaration, so a changed signature
// there shows up when compiling. The pointers lead into the loaded library and are dead once it is
// unloaded.
struct TUnrarLibrary {
  decltype(&RAROpenArchive) OpenArchive = nullptr;
  decltype(&RARCloseArchive) CloseArchive = nullptr;
  decltype(&RARReadHeader) ReadHeader = nullptr;
  decltype(&RARProcessFile) ProcessFile = nullptr;
  decltype(&RARSetProcessDataProc) SetProcessDataProc = nullptr;
  decltype(&RARSetChangeVolProc) SetChangeVolProc = nullptr;
  decltype(&RARSetPassword) SetPassword = nullptr;
};

}  // namespace

// One run (or listing) of the library: the library loaded for it, the open
// archive, and the component whose events the callbacks fire. The library's
// callbacks carry no user pointer, so the one open session is reached
// through Active; only one can be open in the process at a time. Whatever
// way it ends, an exception from a handler included, the archive is closed
// and the library released.
class TRarSession {
public:
  explicit TRarSession(TdRar& Run) : Component(Run) {}
  ~TRarSession() {
    if (Archive) EntryPoints.CloseArchive(Archive);
    Library.Unload();
  }
  TRarSession(const TRarSession&) = delete;
  TRarSession& operator=(const TRarSession&) = delete;

  bool Load(const std::string& Folder, const std::string& Name) {
    TUnrarLibrary& L = EntryPoints;
    const bool Loaded = Library.Load(Folder, Name.empty() ? "unrar.dll" : Name,
                        {EntryPoint("RAROpenArchive", L.OpenArchive), EntryPoint("RARCloseArchive", L.CloseArchive),
                         EntryPoint("RARReadHeader", L.ReadHeader), EntryPoint("RARProcessFile", L.ProcessFile),
                         EntryPoint("RARSetProcessDataProc", L.SetProcessDataProc),
                         EntryPoint("RARSetChangeVolProc", L.SetChangeVolProc),
                         EntryPoint("RARSetPassword", L.SetPassword)});
    Component.FLibraryError = Library.LastError();
    return Loaded;
  }

  static TRarSession* Active() { return TOneLibrarySession<TRarSession>::Current(); }

  // First of the fields: a second session is refused before anything else.
  TOneLibrarySession<TRarSession> OneAtATime{this};
  TdRar& Component;
  TLibrary Library;
  TUnrarLibrary EntryPoints;
  void* Archive = nullptr;
};

namespace {

// Archives made on Windows store a backslash between folder names, others
// a slash, and a list of wanted names may be written either way: names are
// compared with every separator as '/'.
std::string WithSlashes(std::string Name) {
  std::replace(Name.begin(), Name.end(), '\\', PathDelim);
  return Name;
}

TStringList WantedNames(const TStringList& FilesToProcess) {
  TStringList Wanted;
  Wanted.Sorted = true;
  for (int I = 0; I < FilesToProcess.Count(); ++I) Wanted.Add(WithSlashes(FilesToProcess[I]));
  return Wanted;
}

}  // namespace

// The library calls these from inside its own C frames: an exception must
// not unwind through them, so it is kept, the library told to stop, and the
// exception raised again once the library call has returned.
struct TRarCallbacks {
  template <class F>
  static int Guarded(F&& Handler) {
    TdRar* C = &TRarSession::Active()->Component;
    if (C->FPendingError) return -1;
    try {
      return Handler(C);
    } catch (...) {
      C->FPendingError = std::current_exception();
      return -1;
    }
  }
  static int UNRAR_CALL ProcessData(unsigned char* Addr, int Size) {
    return Guarded([&](TdRar* C) {
      C->FRunningPosition = static_cast<int32_t>(static_cast<uint32_t>(C->FRunningPosition) + static_cast<uint32_t>(Size));
      return C->OnProcessData(C, Addr, Size, C->FRunningPosition);
    });
  }
  static int UNRAR_CALL ChangeVolume(char* ArcName, int Mode) {
    return Guarded([&](TdRar* C) { return C->OnVolumeChange(C, ArcName, Mode); });
  }
};

void TdRar::RethrowPendingError() {
  if (!FPendingError) return;
  std::exception_ptr E = FPendingError;
  // Cleared before the throw, so that the same error cannot surface again at a later call.
  FPendingError = nullptr;
  std::rethrow_exception(E);
}

std::string RarEntryName(const TRARHeaderData& Header) {
  // The length is bounded by the array, so a name that fills it without a closing zero is not read
  // past its end.
  return std::string(Header.FileName, strnlen(Header.FileName, sizeof Header.FileName));
}

// Compared with the whole constant, not just with zero: if it has several bits, an entry with only
// some of them set is not a folder.
bool IsRarFolder(const TRARHeaderData& Header) { return (Header.Flags & RAR_HDR_DIRECTORY) == RAR_HDR_DIRECTORY; }

TdRar::TdRar(TComponent* AOwner) : TComponent(AOwner) { FFilesToProcess.Sorted = true; }

int32_t TdRar::Extract() {
  TRarSession Session(*this);
  return Run(Session);
}

// Registers no callbacks and leaves Stop alone, so a stop request made earlier is still there for
// the next Extract. An exception from Entry passes straight out, and the session closes the
// archive on the way.
int32_t TdRar::List(const std::function<void(const TRARHeaderData& Header)>& Entry) {
  TRarSession Session(*this);
  if (!Session.Load(Path2UnrarDll, NameofUnrarDll)) return kRarLibraryNotLoaded;
  const TUnrarLibrary& Library = Session.EntryPoints;
  RAROpenArchiveData Open{};
  Open.ArcName = Archivefilename.c_str();
  Open.OpenMode = RAR_OM_LIST;
  Session.Archive = Library.OpenArchive(&Open);
  // A null handle with a zero result still counts as a failure and is given a code of its own,
  // since returning 0 would mean a complete listing.
  if (Open.OpenResult != 0 || !Session.Archive)
    return Open.OpenResult != 0 ? static_cast<int32_t>(Open.OpenResult) : RAR_EOPEN;
  TRARHeaderData Header{};
  for (;;) {
    const int HeaderResult = Library.ReadHeader(Session.Archive, &Header);
    if (HeaderResult == RAR_END_ARCHIVE) return 0;
    if (HeaderResult != 0) return HeaderResult;
    Entry(Header);
    // The library moves to the next header only after the current entry has been processed, so
    // even a listing has to skip each one.
    if (const int Skipped = Library.ProcessFile(Session.Archive, RAR_SKIP, nullptr, nullptr); Skipped != 0)
      return Skipped;
  }
}

int32_t TdRar::Run(TRarSession& Session) {
  auto Error = [this](int32_t Code) {
    if (OnError) OnError(this, Code);
  };
  FPendingError = nullptr;
  if (!Session.Load(Path2UnrarDll, NameofUnrarDll)) {
    Error(kRarLibraryNotLoaded);
    return kRarLibraryNotLoaded;
  }

  auto Comment = std::make_unique<TComment>();
  RAROpenArchiveData Open{};
  Open.ArcName = Archivefilename.c_str();
  Open.OpenMode = RAR_OM_EXTRACT;
  Open.CmtBuf = Comment->CmtBuf;
  Open.CmtBufSize = 65535;
  const TUnrarLibrary& Library = Session.EntryPoints;
  Session.Archive = Library.OpenArchive(&Open);
  void* const Archive = Session.Archive;
  Comment->CmtSize = Open.CmtSize;
  if (Open.OpenResult != 0 || !Archive) {
    const int32_t Reported = Open.OpenResult != 0 ? static_cast<int32_t>(Open.OpenResult) : RAR_EOPEN;
    const int32_t Code = Reported == RAR_BAD_DATA || Reported == RAR_BAD_ARCHIVE ? Reported : kRarOpenFailed;
    Error(Reported);
    Error(Code);
    return Code;
  }
  if (OnVolumeChange) Library.SetChangeVolProc(Archive, &TRarCallbacks::ChangeVolume);
  if (OnComment) OnComment(this, *Comment);
  if (OnProcessData) Library.SetProcessDataProc(Archive, &TRarCallbacks::ProcessData);

  TRARHeaderData Header{};
  std::string Password;
  const TStringList Wanted = WantedNames(FFilesToProcess);
  for (;;) {
    const int HeaderResult = Library.ReadHeader(Archive, &Header);
    RethrowPendingError();
    if (Stop) {
      Stop = false;
      return kRarStopped;
    }
    if (HeaderResult != 0) {
      Error(HeaderResult);
      return HeaderResult;
    }
    const std::string EntryName = RarEntryName(Header);
    if (OnExtracting) OnExtracting(this, Header);
    FRunningPosition = 0;

    int Result;
    if (!Wanted.Empty() && Wanted.IndexOf(WithSlashes(EntryName)) < 0) {
      Result = Library.ProcessFile(Archive, RAR_SKIP, nullptr, nullptr);
      RethrowPendingError();
    } else {
      if ((Header.Flags & RAR_HDR_PASSWORD) && OnReqPassword) {
        OnReqPassword(this, Header, Password);
        if (!Password.empty()) Library.SetPassword(Archive, Password.c_str());
      }
      Result = TestOnly ? Library.ProcessFile(Archive, RAR_TEST, nullptr, nullptr)
                        : Library.ProcessFile(Archive, RAR_EXTRACT, TargetDirectory.data(), nullptr);
      RethrowPendingError();
      // A block refused for a stop: the entry was removed, and the run
      // ends as at a header read.
      if (Result == RAR_CANCELLED && Stop) {
        Stop = false;
        return kRarStopped;
      }
      if (!ErrorOnDirExists && Result == RAR_ECREATE && IsRarFolder(Header)) Result = 0;
      if (OnExtract) OnExtract(this, Header, Result == 0);
    }
    if (Result != 0) {
      Error(Result);
      return Result == RAR_END_ARCHIVE || Result == RAR_CANCELLED ? kRarStopped : Result;
    }
  }
}

// Being static, it knows no archive, so its texts name none. A code without a case keeps its
// number in the text.
void TdRar::GetErrorText(int32_t Code, std::string& Text) {
  switch (Code) {
    case RAR_END_ARCHIVE: Text = "End of archive, All Done !"; break;
    case RAR_NO_MEMORY: Text = "Not enough memory to initialize data structures"; break;
    case RAR_BAD_DATA: Text = "CRC error, data damaged"; break;
    case RAR_BAD_ARCHIVE: Text = "File is not a valid RAR archive"; break;
    case RAR_UNKNOWN_FORMAT: Text = "Unknown comment format"; break;
    case RAR_EOPEN: Text = "File open error"; break;
    case RAR_ECREATE: Text = "File create error, either a ReadOnly-File or a directory that already exists..."; break;
    case RAR_ECLOSE: Text = "File close error"; break;
    case RAR_EREAD: Text = "Read error"; break;
    case RAR_EWRITE: Text = "Write error"; break;
    case RAR_SMALL_BUF: Text = "Buffer is too small for comment"; break;
    case RAR_ENCRYPTED: Text = "The archive is encrypted, and this installer cannot decrypt it"; break;
    case kRarEndOfArchive: Text = "End of archive, All Done !"; break;
    case kRarOpenFailed: Text = "The archive could not be opened"; break;
    case RAR_CANCELLED: Text = "Decompression Canceled by user !"; break;
    case kRarLibraryNotLoaded: Text = "Unable to load Unrar.Dll..."; break;
    default: Text = "Unknown error !\rCode :" + std::to_string(Code); break;
  }
}

std::string TdRar::ErrorText(int32_t Code) {
  std::string Text;
  GetErrorText(Code, Text);
  return Text;
}
