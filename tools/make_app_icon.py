#!/usr/bin/env python3
"""Writes dist/pebblerage.svg, the icon of the installed game, from the main scene's ore.

The ore's art is drawn in greys because the game tints it with the ore tier's colour; the
icon is the first tier's ore as the player first sees it, so each grey is multiplied by the
game's gold here (the highlight gradient's white and black stops stay as they are). Run it
after changing sp_main_ore/0.svg. Python's standard library only.
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
GOLD = (0xFE, 0xD1, 0x14)


def tinted(match):
    attr, value = match.group(1), match.group(2)
    hexes = value[1:]
    if len(hexes) == 3:
        hexes = "".join(c * 2 for c in hexes)
    channels = [int(hexes[i:i + 2], 16) for i in (0, 2, 4)]
    out = "".join(f"{round(c * g / 255):02x}" for c, g in zip(channels, GOLD))
    return f'{attr}="#{out}"'


def main():
    svg = (ROOT / "assets/sprites/sp_main_ore/0.svg").read_text()
    svg = re.sub(r'\b(fill|stroke)="(#[0-9a-fA-F]{3,6})"', tinted, svg)
    (ROOT / "dist/pebblerage.svg").write_text(svg)


if __name__ == "__main__":
    main()
