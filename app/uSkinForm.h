#pragma once
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

#include <QRegion>

class TSkinForm : public TForm {
public:
  explicit TSkinForm(TComponent* AOwner);
  TImage* imgBack;
  void ApplyShape();

protected:
  void AfterCreate() override { ApplyShape(); }
};
