#include "controls/MyButton.h"

#include "platform/Application.h"

TMyButton::TMyButton(TComponent* AOwner) : QPushButton(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
  connect(this, &QPushButton::clicked, [this] {
    if (OnClick) Application().Invoke([this] { OnClick(this); });
  });
}
