#pragma once
// Windows only: the system's error codes as the errno values the messages
// are written for, and the system's own sentence for a code.

#include <string>

// GetLastError's code as the nearest errno value (EIO when none fits).
int ErrnoFromWindowsError(unsigned long Code);
// FormatMessage's text for Code, without the line break it ends in.
std::string WindowsErrorText(unsigned long Code);
// UTF-8 and UTF-16, for the calls that take names.
std::wstring WidePath(const std::string& Path);
std::string Utf8FromWide(const std::wstring& Text);
