"""The level list: each level's objectives (by their constant names in
game/core/GameTexts.h) and the keys it pays, with the prices they are
weighed against, and the checks that keep the list playable.

The objective manager prepares an objective's scene objects (a chest, the
football, the guide arrows) only when a level begins, so a sentence that
needs them must open its level. The levels whose objectives the game can
already report come first; the rest follow in rising difficulty.
"""

# (objective names, reward keys)
LEVELS = [
    (["kFootballInNet"], 2),
    (["kFindChest", "kBreakFlower"], 2),
    (["kThrowAtGrandPa"], 3),
    (["kFindSecondChest", "kBreakFlower"], 3),
    (["kFootballInNet", "kThrowAtGrandPa"], 3),
    (["kReleaseRats", "kScratchObject"], 3),
    (["kUseWaterGun", "kUseElectricGun", "kBreakFlower"], 4),
    (["kUseRocketLauncher", "kScratchObject", "kThrowAtGrandPa"], 5),
]

# Keys each chest costs: index 0 the house chest, index 1 the first-floor chest.
CHEST_PRICES = [2, 3]
# What one release of the rat machine costs (its default price).
RAT_RELEASE_PRICE = 3

# The sentences whose scene objects the level start sets up.
OPENERS = {"kFindChest", "kFindSecondChest", "kFootballInNet", "kReleaseRats"}
# What each paid objective costs when it is reached.
PRICES = {"kFindChest": CHEST_PRICES[0], "kFindSecondChest": CHEST_PRICES[1], "kReleaseRats": RAT_RELEASE_PRICE}


class LevelError(Exception):
    pass


def check(levels, sentence_names):
    """Raises LevelError naming the first fault: a name outside the sentence
    table, a sentence never used, a set-up sentence that does not open its
    level, a price the keys earned before it cannot pay, or a mid-game that
    cannot pay both chests and one release."""
    if not levels:
        raise LevelError("the level list is empty")
    used = set()
    keys = 0
    for i, (names, reward) in enumerate(levels):
        where = f"level {i + 1}"
        if not names:
            raise LevelError(f"{where} has no objective")
        if reward < 0:
            raise LevelError(f"{where} pays {reward} keys")
        for k, name in enumerate(names):
            if name not in sentence_names:
                raise LevelError(f"{where}: {name} is not in kObjectiveSentences")
            if name in OPENERS and k != 0:
                raise LevelError(f"{where}: {name} must be the level's first objective (its scene objects are "
                                 "set up only when a level begins)")
            price = PRICES.get(name, 0)
            if price > keys:
                raise LevelError(f"{where}: {name} costs {price} keys but the levels before it leave {keys}")
            keys -= price
        used.update(names)
        keys += reward
    missing = [n for n in sentence_names if n not in used]
    if missing:
        raise LevelError("never used: " + ", ".join(missing))
    half = levels[:len(levels) // 2]
    earned = sum(reward for _, reward in half)
    if earned < sum(CHEST_PRICES) + RAT_RELEASE_PRICE:
        raise LevelError(f"the first {len(half)} levels pay {earned} keys: not both chests and a release")


def level_data(t):
    """The `levels` field of the ObjectiveManager, sentences spelled out."""
    try:
        check(LEVELS, t.names("kObjectiveSentences"))
    except LevelError as e:
        raise LevelError(f"scripts/scenes/levels.py: {e}") from e
    return [{"objectives": [t[n] for n in names], "rewardKeys": reward} for names, reward in LEVELS]
