#include "controls/MyScroller.h"

TMyScroller::TMyScroller(TComponent* AOwner) : QLabel(dynamic_cast<QWidget*>(AOwner)), TComponent(AOwner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMyScroller::SetStrings(const std::vector<std::string>& Value) {
  FStrings = Value;
  setText(FStrings.empty() ? QString() : QString::fromStdString(FStrings.front()));
}

void TMyScroller::Loaded() {
  TComponent::Loaded();
  SetStrings(FStrings);
}
