#include "install/MissingFirstVolume.h"

#include "payload/InstallerIni.h"
#include "platform/FileUtils.h"

TMissingFirstVolume MissingFirstVolumeText(const std::string& First, const std::string& Given, uint64_t Number) {
  const std::string Place = Number == 0 ? "a later volume of its set" : "the set's volume " + std::to_string(Number);
  const std::string What = Given == First ? "the file of that name is " + Place
                                          : ExtractFileName(Given) + ", which installer.ini names (" +
                                                InstallerIni::Spelled(InstallerIni::kArchiveFileName) + "), is " +
                                                Place;
  return {"The archive's first volume " + First + " is missing: " + What +
              ". The installer may be damaged: download it again.",
          "its first volume " + First + " is missing"};
}
