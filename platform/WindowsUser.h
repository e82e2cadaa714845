#pragma once
// Windows only: who the running process is, for the checks and the access
// lists of the folders the installer makes.

#include <vector>

// The running user's SID (its bytes, usable as a PSID), or empty when the
// process token cannot be read.
std::vector<unsigned char> CurrentUserSid();
