#pragma once
// The credits window: three credit lines over the running plasma, shown
// modally by the main window's Exit before the installer ends.

#include "platform/Forms.h"

class TButton;
class TLabel;
class TPanel;
class TPlasma;

class TfrmCredits : public TForm {
public:
  explicit TfrmCredits(TComponent* AOwner);

  TPlasma* Plasma1;
  TPanel* Panel1;
  TLabel* Label1;
  TLabel* lblCode;
  TLabel* lblGfx;
  TLabel* lblMusic;
  TButton* btnClose;

  void FormActivate(TComponent* Sender);
};

extern TfrmCredits* frmCredits;
