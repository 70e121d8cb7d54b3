#include "game/menus/ReviewsRegistration.h"

#include "engine/core/registry.h"
#include "game/menus/ReviewsManager.h"

namespace game {

// No fields: the client and the ticket are what the routine holds at run time.
void registerReviewsComponents() { engine::registry().add<ReviewsManager>("ReviewsManager"); }

}  // namespace game
