#include "app/uNFOViewer.h"

#include "app/uMain.h"
#include "app/uToolWindow.h"
#include "common/cp437.h"
#include "platform/FileUtils.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TfrmNFOViewer* frmNFOViewer = nullptr;

namespace {

const char kNotFoundLine[] = "NFO File wasn't found!";
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kDosTabColumns = 8;
// DOS ends a text file at this byte; what follows it (a SAUCE record, say)
// is no part of the text.
constexpr char kDosEndOfFile = '\x1A';
// A file that starts with the UTF-8 byte-order mark was saved as UTF-8.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Closes the descriptor however the reading ends.
struct TFileHandle {
  // Negative when open() failed; there is then nothing to close.
  int Fd;
  ~TFileHandle() {
    if (Fd >= 0) ::close(Fd);
  }
};

// Reason lands in mid-sentence and gets its full stop here, so it must not bring one.
std::string ReadError(const std::string& Path, const std::string& Reason) {
  return "The NFO file \"" + ExtractFileName(Path) + "\" cannot be read: " + Reason +
         ". Put a readable copy in its place and press NFO again.";
}

// At most MaxShownBytes of the file, read a piece at a time; Truncated
// tells whether more followed.
std::string ReadNFOFile(const std::string& Path, bool& Truncated) {
  // Without O_NONBLOCK a pipe put in the file's place would hang the
  // installer in open().
  TFileHandle File{::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (File.Fd < 0) throw EReadError(ReadError(Path, std::strerror(errno)));
  // Asked of the open descriptor, not the path, so the file checked is the file read. A directory
  // can be opened read-only too and is turned away here.
  struct stat St;
  if (::fstat(File.Fd, &St) != 0) throw EReadError(ReadError(Path, std::strerror(errno)));
  if (!S_ISREG(St.st_mode)) throw EReadError(ReadError(Path, "it is not a plain file"));

  std::string Bytes;
  Truncated = false;
  char Chunk[kReadChunk];
  for (;;) {
    // One byte over the limit is asked for, to tell a full file from a cut one: 1048576 bytes end
    // with Truncated false, 1048577 set it. Room never reaches 0, so a read of 0 can only mean the
    // end of the file.
    const size_t Room = TfrmNFOViewer::MaxShownBytes + 1 - Bytes.size();
    const ssize_t Got = ::read(File.Fd, Chunk, std::min(sizeof Chunk, Room));
    if (Got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(ReadError(Path, std::strerror(errno)));
    }
    if (Got == 0) break;
    Bytes.append(Chunk, static_cast<size_t>(Got));
    if (Bytes.size() > TfrmNFOViewer::MaxShownBytes) {
      Bytes.resize(TfrmNFOViewer::MaxShownBytes);
      Truncated = true;
      break;
    }
  }
  return Bytes;
}

}  // namespace

bool EndsBeforeItsBytes(const std::string& Bytes) { return Bytes.find(kDosEndOfFile) != std::string::npos; }

std::string NFOText(const std::string& Bytes) {
  const std::string_view Text8 = std::string_view(Bytes).substr(0, Bytes.find(kDosEndOfFile));
  const std::string Decoded = Text8.starts_with(kUtf8ByteOrderMark)
                                  ? std::string(Text8.substr(kUtf8ByteOrderMark.size()))
                                  : cp437::toUtf8(Text8);
  std::string Text;
  Text.reserve(Decoded.size());
  for (size_t I = 0; I < Decoded.size(); ++I) {
    const char C = Decoded[I];
    if (C == '\r') {
      if (I + 1 < Decoded.size() && Decoded[I + 1] == '\n') ++I;
      Text.push_back('\n');
    } else if (C == '\0') {
      Text.push_back(' ');  // DOS shows byte 0 as a blank
    } else {
      Text.push_back(C);
    }
  }
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  return Text;
}

TfrmNFOViewer::TfrmNFOViewer(TComponent* AOwner) : TForm(AOwner) {
  DesignToolWindow(*this, "frmNFOViewer", 555, 422, TToolWindowPlace::Beside);
  SetPosition(192, 114);
  OnActivate = [this](TComponent* Sender) { FormActivate(Sender); };

  NFOMemo = new TMemo(this, this);
  NFOMemo->SetName("NFOMemo");
  NFOMemo->SetAccessibleName("The release's NFO");
  NFOMemo->SetBounds(0, 0, 555, 422);
  // Wrapped lines would tear the art apart; long lines scroll instead.
  NFOMemo->SetViewerStyle();
  TFont Mono;
  Mono.Families = {"Liberation Mono", "DejaVu Sans Mono"};
  Mono.Monospace = true;
  Mono.PixelSize = 12;
  NFOMemo->SetFont(Mono);
  NFOMemo->SetTabColumns(kDosTabColumns);

  btnClose = new TButton(this, this);
  btnClose->SetName("btnClose");
  btnClose->SetBounds(459, 377, 75, 25);
  btnClose->SetCaption("Close");
  btnClose->ModalResult = mrOk;
  btnClose->OnClick = [this](TComponent* Sender) { btnCloseClick(Sender); };
  SetTabOrder(NFOMemo, btnClose);
  UseCloseButtonForKeys(*this, *btnClose);

  FinishCreate(nullptr);
}

void TfrmNFOViewer::FormActivate(TComponent*) {
  const std::string Path = ResolveFileNameCase(frmMain->NFOPath);
  if (!FileExists(Path)) {
    NFOMemo->AddLine(kNotFoundLine);
    return;
  }
  bool Truncated = false;
  const std::string Bytes = ReadNFOFile(Path, Truncated);
  std::string Text = NFOText(Bytes);
  if (Truncated && !EndsBeforeItsBytes(Bytes))
    Text += "\n[The NFO file is larger than " + std::to_string(MaxShownBytes / (1024 * 1024)) +
            " MiB; only its beginning is shown.]";
  NFOMemo->SetText(Text);
}

void TfrmNFOViewer::btnCloseClick(TComponent*) { Close(); }
