#include "storage/acClasses.h"

TacComponent::TacComponent(TComponent* AOwner) : TComponent(AOwner), FHostComponent(AOwner) {}

void TacComponent::SetHostComponent(TComponent* Value) {
  if (FHostComponent != Value) FHostComponent = Value;
}

TComponent* TacComponent::GetHostForm() const {
  return FHostComponent && FHostComponent->IsForm() ? FHostComponent : nullptr;
}
