/*
 * Keeps the ownership tree: a component enters its owner's list when constructed and leaves it
 * when destroyed. Destruction marks the component, deletes what it owns, and only then detaches it
 * from its owner.
 */
#include "platform/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FState |= csDestroying;
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  for (TComponent* C : FComponents)
    if (C->Name() == AName) return C;
  return nullptr;
}

void TComponent::Loaded() { FState &= ~csLoading; }

void TComponent::DefineProperties(TFiler&) {}

void TComponent::BeginLoading() {
  FState |= csLoading;
  for (TComponent* C : FComponents) C->BeginLoading();
}

void TComponent::DestroyComponents() {
  // Each delete shrinks the list through RemoveComponent, so the end is looked up afresh instead
  // of iterating.
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    // The child removes itself from our list in its destructor.
    delete Last;
  }
}

void TComponent::RemoveComponent(TComponent* Component) {
  auto It = std::find(FComponents.begin(), FComponents.end(), Component);
  if (It != FComponents.end()) FComponents.erase(It);
}
