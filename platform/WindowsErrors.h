#pragma once
// Windows only: the system's error codes as the errno values the messages
// are written for, the system's own sentence for a code, and the program's
// 8-bit text as the system's UTF-16.

#include <string>

// GetLastError's code as the nearest errno value (EIO when none fits).
int ErrnoFromWindowsError(unsigned long Code);
// FormatMessage's text for Code, without the line break it ends in.
std::string WindowsErrorText(unsigned long Code);
// The program's 8-bit text (the system code page, as the run-time
// libraries' 8-bit entry points take it) and UTF-16, for the calls that
// take names.
std::wstring WidePath(const std::string& Path);
std::string NarrowFromWide(const std::wstring& Text);
