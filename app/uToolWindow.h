#pragma once
// The design both plain windows of the shell share: a small caption with
// only a close box and the application title (the design's caption is
// empty), in the classic dialog colour and
// font, without a task-bar entry of its own (the main window has the one).
//
// Above: kept above the main window (the modal credits). The NFO viewer is
// not: the user goes back and forth between it and the main window, which
// must come to the front when clicked, as independent windows do; a window
// tied to the main one would stay above it and could hide it completely.

#include "app/uMain.h"
#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/WindowHints.h"

#include <string>

enum class TToolWindowPlace { Beside, Above };

inline void DesignToolWindow(TForm& Form, const std::string& Name, int ClientWidth, int ClientHeight,
                             TToolWindowPlace Place) {
  Form.SetName(Name);
  Form.SetCaption("");
  Form.SetClientSize(ClientWidth, ClientHeight);
  Form.SetBorderStyle(bsToolWindow);
  if (Place == TToolWindowPlace::Above)
    Form.SetPopupParent(frmMain);
  else  // a window of its own, not one tied to another
    Form.SetIndependent();
  KeepWindowHints(Form, Application().Title(), true);
  Form.SetColorScheme(clBtnFace);
  Form.SetFont(ClassicFont(11));
  Form.OldCreateOrder = false;
}
