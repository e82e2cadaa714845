#pragma once
// The installer's message boxes, with the captions, icons and buttons the
// classic dialogs have.

#include "platform/Dialogs.h"

#include <string>

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7;

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

// A plain box captioned with the application title.
void ShowMessage(const std::string& Text);
// A dialog with the icon and caption of its type; returns the button pressed.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons);
// The standard error box (application title, stop icon).
void ShowErrorBox(const std::string& Text);
// Asks for one line of text; false when the user cancels.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
// The same with the typed text masked, for passwords.
bool InputPassword(const std::string& Caption, const std::string& Prompt, std::string& Value);
// Routes the storage's boxes (platform/Dialogs.h) to real message boxes.
void InstallGuiMessageBoxes();
