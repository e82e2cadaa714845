#pragma once
// Message boxes seen from code that knows nothing of windows (the storage,
// the payload tool). The GUI installs the real boxes; without it the text
// goes to stderr.

#include <functional>
#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TMessageBoxHandler =
    std::function<void(const std::string& Text, const std::string& Caption, TMsgDlgType Type)>;

void SetMessageBoxHandler(TMessageBoxHandler Handler);
void ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgDlgType Type);
