#pragma once
namespace game {
// Registers the review prompt's component (called by registerMenusComponents).
void registerReviewsComponents();
}  // namespace game
