"""The scenes before the game: the splash, which hops on to the main menu by
itself, and the main menu, whose Play button hops to the game. Their rects
are on a default canvas and leave out every field that keeps its default."""


def fill_rect():
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def label(name, value, size, rect=None):
    return {"name": name, "components": [rect or fill_rect(), {"type": "Text", "text": value, "fontSize": size}]}


def canvas(children):
    return {"name": "Canvas", "components": [{"type": "Canvas"}], "children": children}


def splash():
    return {
        "name": "Splash",
        "objects": [
            {"name": "Splash", "components": [{"type": "SceneHop", "sceneName": "MainMenu", "hopAfter": 1}]},
            canvas([label("Title", "Nappy Havoc", 96)]),
        ],
    }


def main_menu():
    play = {"name": "Play",
            "components": [{"type": "UIRect", "sizeDelta": [400, 120]}, {"type": "Image", "color": "#FFD24D"},
                           {"type": "Button", "onClick": ["@MainMenu:SceneHop.hop"]}],
            "children": [label("Label", "Play", 56)]}
    return {
        "name": "MainMenu",
        "objects": [
            {"name": "MainMenu", "components": [{"type": "SceneHop", "sceneName": "Game"}]},
            canvas([label("Title", "Main menu", 72,
                          rect={"type": "UIRect", "anchoredPosition": [0, 250], "sizeDelta": [1200, 140]}),
                    play]),
        ],
    }
