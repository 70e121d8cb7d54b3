#pragma once
// The baby's looks, the GrandPa chooser and the tablet as registered types.
// Called by registerCoreComponents.

namespace game {
void registerLooksComponents();
}
