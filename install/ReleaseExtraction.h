#pragma once
// The release's extraction, built in one place from what installer.ini
// says of the archive: the window's Start!, the unattended run and every
// later reader of the format choice go through here, as a reader of many
// formats registers each once.

#include "install/Extraction.h"
#include "install/RTdunRar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct TReleaseArchive {
  // [Archive] Type, as read: exactly "RAR" is RAR, anything else ACE.
  std::string Type;
  // The first volume's path in the support folder, as opened.
  std::string Path;
  // How many volumes the release has ([Genaral] Disks); 0 or less when
  // not known.
  int32_t Volumes = 0;
  // The password of encrypted entries the installer carries (empty: the
  // listener is asked); ACE only.
  std::string Password;
  // The support folder (ending in '/'), where the RAR library is loaded
  // from, and how it is named in every sentence of the run.
  std::string SupportDir;
  TShownFolder SupportFolder;
};

// The extraction of Archive, reporting to Listener. A RAR run drives Rar
// (the RAR component, whose events it takes over) and scales the total
// gauge to VolumeCount() at each start; an ACE run needs the ACE library
// prepared (PrepareUnAce).
std::unique_ptr<TExtraction> MakeReleaseExtraction(const TReleaseArchive& Archive, TExtractionListener& Listener,
                                                   TdRar& Rar, std::function<int32_t()> VolumeCount);
