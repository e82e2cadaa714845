// Sets keys in the text of an INI file as the installer's reader finds
// them (platform/IniFiles.h): the first line of the key in a section of
// that name, without regard to letter case, takes the new value (quoted
// if it was); a key that is missing is added at the top of its section,
// and a missing section at the end. Every other line stays as it was, line ends too.
#pragma once

#include "platform/IniFiles.h"

#include <string>
#include <utility>
#include <vector>

std::string SetIniValues(const std::string& Text, const std::vector<std::pair<TIniKey, std::string>>& Values);
