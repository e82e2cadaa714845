#pragma once
// What a window asks of an X11 window manager beyond what Qt offers: a
// caption that is exactly the window's own, even an empty one (Qt shows
// the program's file name in place of an empty title), and staying out of
// the task bar without being tied above another window. Elsewhere (Wayland,
// offscreen) both leave the window alone.

#include <string>

class QWidget;

// From now on every top-level window also carries its title as WM_NAME,
// the name older window managers and tools read (Qt sets only
// _NET_WM_NAME when it is built without Xlib, as ours is).
void KeepLegacyWindowNames();

// From now on, each time Window is shown: its caption is exactly Caption,
// and with SkipTaskbar it has no task-bar entry of its own.
void KeepWindowHints(QWidget& Window, const std::string& Caption, bool SkipTaskbar);
