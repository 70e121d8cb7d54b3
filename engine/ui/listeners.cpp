// Header-only for now; kept as a unit so the module's source list stays stable.
#include "engine/ui/listeners.h"
