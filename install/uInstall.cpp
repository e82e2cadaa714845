/*
 * Extracts one archive, RAR through the dRar component or ACE through a loaded library, and shows
 * the progress on two gauges. btnStartClick picks the route by ArchiveType. The RAR side reports
 * through the dRar handlers, the ACE side through free callbacks that reach the window by the
 * global frmInstall. Messages are processed during a run, so Cancel or a close can arrive in the
 * middle of it: they raise the stop flags, and FRunning with FCloseWhenStopped puts the close off
 * until the run has returned.
 */
#include "install/uInstall.h"

#include "app/uMain.h"
#include "controls/MyButton.h"
#include "install/UnAceV2.h"
#include "platform/Application.h"
#include "platform/DesignData.h"
#include "platform/SysFolders.h"
#include "platform/FileUtils.h"
#include "platform/Gauges.h"
#include "platform/Graphics.h"
#include "platform/MessageBoxes.h"
#include "platform/StdCtrls.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

TfrmInstall* frmInstall = nullptr;
bool AceStopRequested = false;

namespace {

// What the total gauge counts to when installer.ini gives a number of
// volumes below zero: every archive has at least one.
constexpr int32_t kFallbackVolumeCount = 1;

TLabel* MakeLabel(TfrmInstall* Owner, const char* Name, const char* Caption, int Left, int Top) {
  auto* L = new TLabel(Owner);
  L->SetName(Name);
  QFont F("MS Sans Serif");
  F.setPixelSize(13);
  F.setBold(true);
  L->setFont(F);
  L->move(Left, Top);
  L->SetCaption(Caption);
  return L;
}

}  // namespace

TfrmInstall::TfrmInstall(TComponent* AOwner, TDesignData* Design) : TSkinForm(AOwner) {
  SetName("frmInstall");
  SetCaption("frmInstall");
  resize(381, 247);
  Position = poDesktopCenter;
  // Ties this window to the main one, so frmMain has to exist by now.
  SetPopupParent(frmMain);
  OldCreateOrder = true;
  OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
  OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

  Label2 = MakeLabel(this, "Label2", "Current Progress:", 101, 7);
  curProgress = new TGauge(this);
  curProgress->SetName("curProgress");
  curProgress->setGeometry(8, 39, 297, 23);
  Label1 = MakeLabel(this, "Label1", "Total Progress:", 109, 77);
  totProgress = new TGauge(this);
  totProgress->SetName("totProgress");
  totProgress->setGeometry(8, 104, 297, 23);
  lblCurrentFile = MakeLabel(this, "lblCurrentFile", "", 8, 205);
  QPalette Green = lblCurrentFile->palette();
  Green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  lblCurrentFile->setPalette(Green);

  auto Click = [this](void (TfrmInstall::*Handler)(TComponent*)) {
    return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
  };
  btnStart = CreateSkinButton("btnStart", "Start!", 8, 142, Click(&TfrmInstall::btnStartClick));
  btnCancel = CreateSkinButton("btnCancel", "Cancel", 208, 145, Click(&TfrmInstall::btnCancelClick));
  // Escape is Cancel, during a run too: it stops the run as Cancel does.
  SetCancelButton(btnCancel);

  dRar = new TdRar(this);
  dRar->SetName("dRar");
  dRar->OnError = [this](TComponent* S, int32_t E) { dRarError(S, E); };
  dRar->OnExtract = [this](TComponent* S, TRARHeaderData H, bool R) { dRarExtract(S, H, R); };
  dRar->OnProcessData = [this](TComponent* S, unsigned char* A, int32_t B, int32_t P) {
    return dRarProcessData(S, A, B, P);
  };
  dRar->OnVolumeChange = [this](TComponent* S, char* N, int32_t M) { return dRarVolumeChange(S, N, M); };

  FinishCreate(Design);
}

// Stores the password as raw bytes without a length or terminator; the reader takes whatever
// remains of the stream. The last argument tells whether there is anything to write, so an empty
// password leaves no property behind.
void TfrmInstall::DefineProperties(TFiler& Filer) {
  TSkinForm::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "ArchivePassword",
      [this](TStream& Stream) {
        std::string Bytes(static_cast<size_t>(Stream.Remaining()), '\0');
        Stream.ReadBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        // Written from a text file, it may end with the file's line end.
        while (!Bytes.empty() && (Bytes.back() == '\n' || Bytes.back() == '\r')) Bytes.pop_back();
        // The five bytes a, b, c, CR, LF arrive here as "abc".
        ArchivePassword = Bytes;
      },
      [this](TStream& Stream) {
        Stream.WriteBuffer(ArchivePassword.data(), static_cast<int64_t>(ArchivePassword.size()));
      },
      !ArchivePassword.empty());
}

// Invoke shows a failure instead of passing it on; an exception that left a destructor would end
// the program.
TfrmInstall::~TfrmInstall() { Application().Invoke([this] { FormDestroy(this); }); }

// A library that cannot be loaded or initialised is reported, but the window is still set up,
// because a RAR run does not use it. InitUnAce is tried only after the load has succeeded.
void TfrmInstall::FormCreate(TComponent*) {
  SetButtonFonts();
  ArchiveType = frmMain->Ini->ReadString("Archive", "Type", "");
  if (!LoadUnAceLibrary(frmMain->SupportDir)) {
    MessageDlg("Unable to load unace2.dll!", TMsgDlgType::mtError, mbOK);
  } else if (const int32_t Code = InitUnAce(); Code != ACE_SUCCESS) {
    MessageDlg("Unable to initialize unace2.dll. Error code: " + std::to_string(Code), TMsgDlgType::mtError, mbOK);
  }
  LoadSkin();
  // The two parts are joined as they are, so SupportDir has to end with a separator.
  dRar->Archivefilename = frmMain->SupportDir + frmMain->Ini->ReadString("Archive", "Filename", "");
  dRar->Path2UnrarDll = frmMain->SupportDir;
}

// When CopySkin returns false, the buttons keep the places given in the constructor; the shape is
// applied either way.
void TfrmInstall::LoadSkin() {
  if (CopySkin(frmMain->imgBack->Picture(), frmMain->btnInstall->Bitmap())) {
    const TIniFile& Ini = *frmMain->Ini;
    PlaceButton(btnCancel, Ini, "SkinInstall", "CancelTop", "CancelLeft");
    PlaceButton(btnStart, Ini, "SkinInstall", "StartTop", "StartLeft");
  }
  ApplyShape();
}

void TfrmInstall::btnStartClick(TComponent*) {
  // Start! stays pressable during a run (the run lets messages through);
  // a second press must not start a run inside the running one.
  if (FRunning) return;
  // Set before anything below can process messages, so that a second press or a close finds it.
  FRunning = true;
  // However the run ends, a close asked for meanwhile happens now.
  struct TRunEnd {
    TfrmInstall* Form;
    ~TRunEnd() {
      // Cleared before Close, which leads to FormClose: with FRunning still set, that would put
      // the close off once more.
      Form->FRunning = false;
      if (Form->FCloseWhenStopped) {
        Form->FCloseWhenStopped = false;
        Form->Close();
      }
    }
  } End{this};

  // The archive may have been placed after start, under any letter case.
  dRar->Archivefilename = ResolveFileNameCase(dRar->Archivefilename);
  // The comparison is exact: an empty type, as when the ini has none, and "rar" in small letters
  // both take the ACE route.
  if (ArchiveType != "RAR") {
    RunAceExtraction();
    return;
  }
  dRar->TargetDirectory = TargetFolder;
  // On this route the total gauge counts volumes, and dRarVolumeChange adds one for each call.
  totProgress->SetMaxValue(ConfiguredVolumeCount());
  dRar->Extract();
}

void TfrmInstall::RunAceExtraction() {
  // The library is loaded once, in FormCreate, and not tried again here.
  if (!UnAceLibraryLoaded()) {
    MessageDlg("The ACE library (UnAceV2.Dll) could not be loaded when the installer started, so this archive "
               "cannot be extracted. Start the installer again; if this keeps happening, the installer is damaged.",
               TMsgDlgType::mtError, mbOK);
    return;
  }
  // One byte is kept for the terminating zero: a path of kAcePathBufferSize - 1 bytes passes, one
  // byte more is refused.
  if (TargetFolder.size() >= kAcePathBufferSize) {
    MessageDlg("The destination folder's path is " + std::to_string(TargetFolder.size()) +
                   " bytes long, more than the ACE library accepts (" + std::to_string(kAcePathBufferSize - 1) +
                   "). Choose a folder with a shorter path.",
               TMsgDlgType::mtError, mbOK);
    return;
  }
  // Returns when the run is over. The password is not settled here: AskForPassword supplies it
  // when the library asks. Any result but 0, a cancelled run included, is shown as aborted.
  const int32_t Result = AceExtractArchive(dRar->Archivefilename, TargetFolder, "", 0);
  MessageDlg(Result == 0 ? "Done extracting!" : "Aborting extraction!", TMsgDlgType::mtInformation, mbOK);
}

int32_t TfrmInstall::ConfiguredVolumeCount() const {
  const int32_t Disks = frmMain->Ini->ReadInteger("Genaral", "Disks", 0);
  // With the gauge's minimum at 0, 3 stays 3, 0 stays 0 and -1 becomes 1.
  return Disks < totProgress->MinValue() ? kFallbackVolumeCount : Disks;
}

// During a run, Close gets only as far as FormClose, which keeps the window open until the run has
// ended; otherwise the window closes at once.
void TfrmInstall::btnCancelClick(TComponent*) {
  RequestStop();
  Close();
}

// Raises both flags, so callers need not know which route is running: AceStateCallback looks at
// the first, the RAR component has the second.
void TfrmInstall::RequestStop() {
  AceStopRequested = true;
  dRar->Stop = true;
}

void TfrmInstall::FormClose(TComponent*, TCloseAction& Action) {
  // The run is still inside Start!'s handler: hiding the window now would
  // let the main window take input under it. It is stopped as Cancel stops
  // it, and the window closes when the run has returned.
  if (!FRunning) return;
  RequestStop();
  // Picked up by TRunEnd in btnStartClick, which closes the window after the run.
  FCloseWhenStopped = true;
  Action = caNone;
}

// Called whether or not FormCreate managed to load the library, so the unload has to cope with
// there being none.
void TfrmInstall::FormDestroy(TComponent*) { UnloadUnAceLibrary(); }

void TfrmInstall::dRarError(TComponent*, int32_t Error) { ShowMessage(TdRar::ErrorText(Error)); }

void TfrmInstall::dRarExtract(TComponent*, TRARHeaderData eFile, bool) {
  // The length is bounded by the array, since a name that fills it has no terminating zero.
  const std::string Name(eFile.FileName, strnlen(eFile.FileName, sizeof eFile.FileName));
  if (eFile.UnpSize != 0) {
    // Either kind of slash counts: "data\maps/a.bin" shows as "a.bin", and a name without a slash
    // is shown whole.
    const size_t Cut = Name.find_last_of("/\\");
    lblCurrentFile->SetCaption("Extracting File: " + (Cut == std::string::npos ? Name : Name.substr(Cut + 1)));
  } else {
    lblCurrentFile->SetCaption("Creating Directory...");
  }
  // The gauge counts in 32-bit steps; a larger entry shows as full early.
  curProgress->SetMaxValue(static_cast<int32_t>(std::min<uint32_t>(eFile.UnpSize, INT32_MAX)));
  // The run occupies this thread, so without this call the caption would not be repainted and a
  // press of Cancel would wait until the end.
  Application().ProcessMessages();
}

int32_t TfrmInstall::dRarProcessData(TComponent*, unsigned char*, int32_t, int32_t RunPosition) {
  curProgress->SetProgress(RunPosition);
  // The answer is the same for each block; a stop goes through dRar->Stop instead.
  return 1;
}

int32_t TfrmInstall::dRarVolumeChange(TComponent*, char*, int32_t) {
  totProgress->AddProgress(1);
  return 1;
}

// ---------------------------------------------------------------- ACE

namespace {

// Has static storage, so the pointer that InitUnAce puts into the library's record stays valid
// after that function returns.
char AceTempFolder[kAcePathBufferSize];
// The password handed to the library for the run; typed ones are kept for
// the rest of the program's run, never shown or written anywhere.
std::string AcePassword;
std::string AceTypedPassword;

constexpr int32_t kAnswerGoOn = ACE_ANSWER_GO_ON;
constexpr int32_t kAnswerNo = ACE_ANSWER_NO;
constexpr int32_t kAnswerCancel = ACE_ANSWER_CANCEL;

// Template is not a printf format: WithName looks for the first %s as plain text, so percent signs
// in a file name have no effect.
struct TAceErrorText {
  uint32_t Code;
  const char* Template;
};

// The three tables belong to kinds 0, 1 and 2 in AceErrorCallback. They decide more than the
// wording: a code listed for its kind lets the run go on, an unlisted one cancels it. Adding or
// removing a row therefore changes the answer given to the library.
constexpr TAceErrorText kGeneralErrors[] = {
    {512, "not enough memory"},
    {518, "could not detect available space on network drive"},
};
constexpr TAceErrorText kArchiveErrors[] = {
    {546, "AV of archive %s invalid"},
    {550, "could not open archive %s for reading"},
    {552, "error reading from archive %s"},
    {556, "archive %s is broken"},
    {558, "no files specified"},
    {559, "file is not an ACE archive"},
    {561, "this Dll version is not able to handle the archive"},
};
constexpr TAceErrorText kEntryErrors[] = {
    {576, "could not extract %s: name used by directory"},
    {580, "error writing %s"},
    {582, "error opening %s for writing"},
    {586, "compression method not known to this Dll version"},
    {587, "not enough space to extract %s"},
    {588, "creation of %s failed (write-protection?)"},
};
constexpr const char* kUnknown = "unknown";

// N is deduced from the table, so rows can be added without keeping a count. The null result for
// an unlisted code is what makes AceErrorCallback cancel.
template <size_t N>
const char* FindTemplate(const TAceErrorText (&Table)[N], uint32_t Code) {
  for (const TAceErrorText& E : Table)
    if (E.Code == Code) return E.Template;
  return nullptr;
}

// The template with the name in place of "%s", or followed by it.
std::string WithName(const std::string& Template, const std::string& Name) {
  const size_t At = Template.find("%s");
  if (At == std::string::npos) return Template + Name;
  // The 2 skips the placeholder itself: "error writing %s" with "a.txt" becomes "error writing
  // a.txt".
  return Template.substr(0, At) + Name + Template.substr(At + 2);
}

// Null becomes an empty string, because building a std::string from a null pointer is undefined.
std::string Text(const char* P) { return P ? std::string(P) : std::string(); }

// The gauges count in signed 32-bit steps; what does not fit shows as full.
int32_t GaugeValue(uint64_t V) { return static_cast<int32_t>(std::min<uint64_t>(V, INT32_MAX)); }

// Runs a callback's body; a failure inside is shown and cancels the run,
// since nothing may unwind into the library.
int32_t Guarded(const std::function<int32_t()>& Body) {
  // Starts as cancel, so that is what the library gets when Body fails before it returns an
  // answer.
  int32_t Answer = kAnswerCancel;
  Application().Invoke([&] { Answer = Body(); });
  return Answer;
}

int32_t UnknownRequest() {
  MessageDlg("unknown request", TMsgDlgType::mtError, mbOK);
  return kAnswerCancel;
}

// Settles the password for one encrypted entry. A configured password goes before a typed one, and
// the user has to type only when both are empty. Once there is one, later entries just ask for a
// confirmation.
int32_t AskForPassword(AceRequestRecord& R) {
  const std::string Name = R.File ? Text(R.File->Name) : std::string();
  const std::string& Configured = frmInstall->ArchivePassword;
  if (Configured.empty() && AceTypedPassword.empty()) {
    std::string Typed;
    if (!InputPassword("Password", "The file " + Name + " is encrypted. Enter the archive's password:", Typed))
      return kAnswerNo;
    // Kept for the entries that follow. If the input was confirmed empty, this stays empty and the
    // next encrypted entry asks again.
    AceTypedPassword = Typed;
    AcePassword = Typed;
    if (R.Global) R.Global->DecryptPassword = AcePassword.c_str();
    return kAnswerGoOn;
  }
  AcePassword = Configured.empty() ? AceTypedPassword : Configured;
  // The library gets a bare pointer into AcePassword, so the string must outlive this call and
  // cannot be a local. Assigning to it may move its buffer, which is why the pointer is set again
  // each time.
  if (R.Global) R.Global->DecryptPassword = AcePassword.c_str();
  return MessageDlg("The file " + Name + " is encrypted. It will be extracted with the archive's password. Go on?",
                    TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes
             ? kAnswerGoOn
             : kAnswerNo;
}

}  // namespace

// Hands the library its limits, buffers and callbacks, and returns its result code, which
// FormCreate compares with ACE_SUCCESS. Fields not set here stay zero. The library must already be
// loaded.
int32_t InitUnAce() {
  AceInitData Init{};
  Init.MaxArchiveTestBytes = 0x1FFFF;
  Init.MaxFileBufSize = 0x2FFFF;
  Init.CommentBuf = AceCommentBuffer();
  Init.CommentBufSize = kAceCommentBufferUsable;
  const std::string Temp = GetTempPath();
  // A longer path is cut to fit the buffer and is still terminated.
  std::snprintf(AceTempFolder, sizeof AceTempFolder, "%s", Temp.c_str());
  Init.TemporaryDir = AceTempFolder;
  Init.InfoCallback = AceInfoCallback;
  Init.ErrorCallback = AceErrorCallback;
  Init.RequestCallback = AceRequestCallback;
  Init.StateCallback = AceStateCallback;
  return CallAceInitDll(Init);
}

int32_t AceInfoCallback(AceInfoRecord*) { return kAnswerGoOn; }

// Kind selects both the table and the place of the name: no name for 0, the archive record for 1,
// the entry record for 2.
int32_t AceErrorCallback(AceErrorRecord* Error) {
  return Guarded([Error]() -> int32_t {
    ShowMessage("ErrorProc");
    const char* Template = nullptr;
    std::string Name;
    switch (Error->Kind) {
      case 0:
        Template = FindTemplate(kGeneralErrors, Error->Code);
        MessageDlg(std::string("Error: ") + (Template ? Template : kUnknown), TMsgDlgType::mtError, mbOK);
        return Template ? kAnswerGoOn : kAnswerCancel;
      case 1:
        Template = FindTemplate(kArchiveErrors, Error->Code);
        Name = Error->Archive ? Text(Error->Archive->ArchiveName) : std::string();
        break;
      case 2:
        Template = FindTemplate(kEntryErrors, Error->Code);
        Name = Error->File ? Text(Error->File->Name) : std::string();
        break;
      case 3:
      case 4:
      case 5:
        // These kinds carry a plain name where an entry record would be.
        Name = Text(reinterpret_cast<const char*>(Error->File));
        break;
      default:
        return kAnswerCancel;
    }
    MessageDlg(WithName(Template ? Template : kUnknown, Name), TMsgDlgType::mtError, mbOK);
    // Kinds 3 to 5 look in no table, so they show as unknown and cancel the run.
    return Template ? kAnswerGoOn : kAnswerCancel;
  });
}

int32_t AceRequestCallback(AceRequestRecord* Request) {
  return Guarded([Request]() -> int32_t {
    switch (Request->Kind) {
      case 0:
      case 3:
        return UnknownRequest();
      case 1:
        // The next volume is agreed to without asking the user; other codes of this kind are
        // reported and cancel.
        return Request->Code == ACE_REQUEST_NEXT_VOLUME ? kAnswerGoOn : UnknownRequest();
      case 2:
        if (Request->Code == ACE_REQUEST_OVERWRITE) {
          const std::string Name = Request->File ? Text(Request->File->Name) : std::string();
          // Declining answers no rather than cancel, so it stays distinct from ending the run.
          return MessageDlg("overwrite existing file " + Name, TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes
                     ? kAnswerGoOn
                     : kAnswerNo;
        }
        if (Request->Code == ACE_REQUEST_PASSWORD) return AskForPassword(*Request);
        return UnknownRequest();
      default:
        return kAnswerCancel;
    }
  });
}

int32_t AceStateCallback(AceStateRecord* State) {
  // Tested ahead of the body, so that after a stop request no caption or gauge is touched and the
  // library is told to cancel at its next report.
  if (AceStopRequested) return kAnswerCancel;
  return Guarded([State]() -> int32_t {
    switch (State->Kind) {
      case 1:
        if (State->Code == ACE_STATE_ARCHIVE && State->Operation == ACE_OPERATION_EXTRACT && State->Archive)
          frmInstall->lblCurrentFile->SetCaption(Text(State->Archive->ArchiveName));
        break;
      case 2:
        if (State->Code == ACE_STATE_ENTRY && State->Operation == ACE_OPERATION_EXTRACT && State->File) {
          frmInstall->lblCurrentFile->SetCaption(Text(State->File->Name));
          // The low 32 bits, as a signed value; a gauge takes no maximum
          // below zero, so those show as the largest it can.
          const int32_t Low = static_cast<int32_t>(static_cast<uint32_t>(State->File->Size));
          // An entry of 3 GiB is negative as a signed value and shows as INT32_MAX; one of 5 GiB
          // leaves 1 GiB in the low bits.
          frmInstall->curProgress->SetMaxValue(Low < 0 ? INT32_MAX : Low);
        }
        break;
      case 7:
        // Kind and Code are checked before Detail is read, since Progress and ChecksumOk each go
        // with one kind of report.
        if (State->Code == ACE_STATE_PROGRESS && State->Detail.Progress) AceShowProgress(*State->Detail.Progress);
        break;
      case 8:
        // A failed checksum is shown but does not end the run by itself: the answer below depends
        // on AceStopRequested alone.
        if (State->Code == ACE_STATE_CHECKSUM && State->Detail.ChecksumOk == 0)
          MessageDlg("CRC-check error", TMsgDlgType::mtError, mbOK);
        break;
      default:
        break;
    }
    // Cancel may have been pressed while messages were processed.
    return AceStopRequested ? kAnswerCancel : kAnswerGoOn;
  });
}

// Messages are processed first to take in waiting input, such as Cancel, and again at the end to
// let the gauges repaint. AceStateCallback tests the stop flag once more afterwards.
void AceShowProgress(const AceProgressData& Progress) {
  Application().ProcessMessages();
  frmInstall->curProgress->SetProgress(static_cast<int32_t>(static_cast<uint32_t>(Progress.FileProcessed)));
  // Both total values are divided by 1024 and must keep the same unit. 3 GiB counts as 3145728, so
  // the 32-bit limit is reached near 2 TiB instead of 2 GiB.
  frmInstall->totProgress->SetProgress(GaugeValue(Progress.TotalProcessed / 1024));
  frmInstall->totProgress->SetMaxValue(GaugeValue(Progress.TotalSize / 1024));
  Application().ProcessMessages();
}
