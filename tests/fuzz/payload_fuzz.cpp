// libFuzzer target for the block the application reads from its own file:
// the input is the whole installer file. Its trailer is found and checked,
// and then, as the application does before the checksum is known, the
// design data is parsed and the stored files are written out and removed
// again, into a scratch folder of this process that is emptied after every
// input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/little_endian.h"
#include "fuzz_scratch.h"
#include "platform/Component.h"
#include "platform/DesignData.h"
#include "platform/FileRange.h"
#include "payload/Payload.h"
#include "platform/SysFolders.h"
#include "platform/SysUtils.h"
#include "storage/acFileStorage.h"

namespace {

// The scratch folder, ending in a separator as the folders a design names do.
const std::string& scratchFolder() {
  static const std::string Folder = fuzz::scratchFolder("payload-fuzz") + "/";
  return Folder;
}

// Every folder a design may name is the scratch folder.
class TScratchFolders : public TFolderProvider {
public:
  std::string TempPath() const override { return scratchFolder(); }
  std::string WindowsDir() const override { return scratchFolder() + "windows"; }
  std::string SystemDir() const override { return scratchFolder() + "system"; }
  std::string ProgramFilesDir() const override { return scratchFolder() + "programs"; }
  std::optional<std::string> ShellFolder(const std::string&) const override { return scratchFolder() + "shell"; }
};

// The main window's storage, as the application sets it up.
class TWindow : public TComponent {
public:
  TWindow() : TComponent(nullptr) {
    SetName("frmMain");
    Storage = new TacFileStorage(this);
    Storage->SetName("FileStorage");
    Storage->SetFolderProvider(&Folders);
  }

  void Load(TDesignData Design) {
    BeginLoading();
    ReadComponentDesign(*this, Design);
    // Where the files go is the design's choice in the application; here it
    // is held inside the scratch folder whatever the input says.
    TAutoExtract& Auto = Storage->AutoExtract();
    Auto.Enabled = true;
    Auto.RemoveOnTerminate = true;
    Auto.ExtractTo().CreatePath = true;
    Auto.ExtractTo().ToplevelDir = tdTempDir;
    Auto.ExtractTo().SetSubdirectory("Installer/");
    Auto.ExtractTo().PrivateRunFolder = true;
    for (TComponent* C : Components()) C->Loaded();
    Loaded();
  }

  TScratchFolders Folders;
  TacFileStorage* Storage;
};

// The block before a trailer whose length fits the file, unchecked.
std::optional<TFileRange> uncheckedBlock(const std::shared_ptr<TFileHandle>& file) {
  const int64_t size = file->Size();
  const TFileRange program = ProgramPart(file);
  if (program.Length == size) return std::nullopt;
  return TFileRange{file, program.Length, size - static_cast<int64_t>(kPayloadTrailerSize) - program.Length};
}

uint32_t trailerCrc(const TFileHandle& file) {
  unsigned char raw[4];
  ReadAt(file, file.Size() - 4, raw, sizeof raw);
  return le::get32(raw);
}

// The storage's part of the design, as the application takes it when it
// runs without windows.
TDesignData storageDesign(const TDesignData& design) {
  TDesignData own;
  for (const TDesignComponent& c : design.Components)
    if (c.Name == "FileStorage") own.Components.push_back(c);
  return own;
}

void readInstaller(const std::string& path) {
  std::shared_ptr<TFileHandle> file;
  try {
    file = TFileHandle::Open(path);
    OpenPayload(file);
  } catch (const Exception&) {
  }
  if (!file) return;
  try {
    const std::optional<TFileRange> block = uncheckedBlock(file);
    if (!block) return;
    TDesignData design = TDesignData::Parse(*block);
    TWindow window;
    window.Load(storageDesign(design));
    // The checksum the trailer gives, taken over what the writing of the
    // stored files already read and the rest of the block.
    TPayloadCheck(*block, trailerCrc(*file)).Verify();
  } catch (const Exception&) {
  }
  fuzz::emptyFolder(scratchFolder());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("installer", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (write(fd, data, size) == static_cast<ssize_t>(size)) readInstaller("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  return 0;
}
