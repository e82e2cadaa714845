#pragma once
// The design both plain windows of the shell share: a tool window of the
// main window, without caption, in the classic dialog colour and font.

#include "app/uMain.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <QFont>
#include <QPalette>
#include <string>

inline void DesignToolWindow(TForm& Form, const std::string& Name, int ClientWidth, int ClientHeight) {
  Form.SetName(Name);
  Form.SetCaption("");
  Form.resize(ClientWidth, ClientHeight);
  Form.SetBorderStyle(bsToolWindow);
  // One task-bar entry with the main window, and kept above it.
  Form.SetPopupParent(frmMain);
  Form.setPalette(QPalette(clBtnFace));
  QFont WindowFont("MS Sans Serif");
  WindowFont.setPixelSize(11);
  Form.setFont(WindowFont);
  Form.OldCreateOrder = false;
}
