/*
 * Turns a release's archive description into an extraction ready to run, setting up either the
 * shared RAR component or a new ACE extraction by the format, without starting it.
 */
#include "install/ReleaseExtraction.h"

#include "install/AceExtraction.h"
#include "install/RarExtraction.h"
#include "payload/InstallerIni.h"

std::unique_ptr<TExtraction> MakeReleaseExtraction(const TReleaseArchive& Archive, TExtractionListener& Listener,
                                                   TdRar& Rar, std::function<int32_t()> VolumeCount) {
  std::unique_ptr<TExtraction> Run;
  if (InstallerIni::ArchiveFormat(Archive.Type) == InstallerIni::TArchiveFormat::Rar) {
    Rar.Archivefilename = Archive.Path;
    Rar.Path2UnrarDll = Archive.SupportDir;
    // The extraction keeps references to Rar and Listener, so both must outlive it.
    Run = std::make_unique<TRarExtraction>(Rar, Listener, std::move(VolumeCount));
  } else {
    auto Ace = std::make_unique<TAceExtraction>(Listener, Archive.Password);
    Ace->ArchivePath = Archive.Path;
    Ace->ReleaseVolumes = Archive.Volumes;
    Run = std::move(Ace);
  }
  Run->SupportFolder = Archive.SupportFolder;
  return Run;
}
