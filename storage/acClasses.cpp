/*
 * Passes the owner to the base and keeps it as host.
 */
#include "storage/acClasses.h"

TacComponent::TacComponent(TComponent* AOwner) : TComponent(AOwner), FHostComponent(AOwner) {}
