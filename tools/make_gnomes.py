#!/usr/bin/env python3
"""Writes the gnomes' animation frames from SVG parts (Python's standard library only).

Each gnome faces left, standing on the frame's origin (300, 400) in a 520 x 480 frame; the
game mirrors the left gnome. Parts: boots, tunic, beard, head, hat, and the arms with the
pick, which swing about the shoulder while the upper body leans about the hips.

  sp_gnoome_N    44-frame work cycle: lift, wind-up, swing; the pick's tip meets the ore
                 on frame 32, 245 units left of and 160 above the origin
  sp_gnoome_N_b  24-frame idle: breathing, a blink
  sp_gnoome_N_a  24-frame idle: taps the pick on the ground, looks about

Run: python3 tools/make_gnomes.py (rewrites assets/sprites/sp_gnoome_*).
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
W, H = 520, 480
OX, OY = 300, 400            # the origin: between the boots
HIP = (300, 330)             # the upper body leans about this point
SHOULDER = (272, 262)        # the arms and pick swing about this point
STRIKE = (OX - 245, OY - 160)  # where the pick's tip meets the ore
IMPACT_SWING, IMPACT_LEAN = 30, -7  # the pose on the strike frame
DARK = '#2a1a10'
OUTLINE = f'stroke="{DARK}" stroke-width="6" stroke-linejoin="round"'

GNOMES = {
    1: dict(hat='#c0392b', hat_light='#e0574a', tunic='#7a5230', tunic_light='#9a6a40',
            beard='#d9d4c8', beard_shade='#b5ad9c', belt='#3a2408', boots='#4a2e1a',
            skin='#f0b890', nose='#e08a6a', sleeve='#6b4526'),
    2: dict(hat='#2f7d6a', hat_light='#46a68c', tunic='#c46a1e', tunic_light='#e08a34',
            beard='#f4f1ea', beard_shade='#d2cdc0', belt='#3a2408', boots='#3d2a1c',
            skin='#f3c29c', nose='#e39670', sleeve='#a85814'),
}


def n(v):
    return f'{v:.1f}'.rstrip('0').rstrip('.')


def rotate(p, deg, about):
    a = math.radians(deg)
    x, y = p[0] - about[0], p[1] - about[1]
    return (about[0] + x * math.cos(a) - y * math.sin(a), about[1] + x * math.sin(a) + y * math.cos(a))


def tip_at(swing, lean):
    local = (SHOULDER[0] + TIP[0], SHOULDER[1] + TIP[1])
    return rotate(rotate(local, swing, SHOULDER), lean, HIP)


# The pick's tip relative to the shoulder with no swing: where the strike pose puts it on
# the strike point.
_unleaned = rotate(STRIKE, -IMPACT_LEAN, HIP)
_unswung = rotate(_unleaned, -IMPACT_SWING, SHOULDER)
TIP = (_unswung[0] - SHOULDER[0], _unswung[1] - SHOULDER[1])


def smooth(keys, frame, period):
    """Cosine interpolation through (frame, value) keys on a looping track."""
    keys = sorted(keys)
    for i, (f0, v0) in enumerate(keys):
        f1, v1 = keys[(i + 1) % len(keys)]
        if f1 <= f0:
            f1 += period
        f = frame if frame >= f0 else frame + period
        if f0 <= f < f1:
            u = (f - f0) / (f1 - f0)
            return v0 + (v1 - v0) * (0.5 - 0.5 * math.cos(math.pi * u))
    return keys[0][1]


def boots(c):
    return (f'<ellipse cx="{OX - 40}" cy="{OY - 10}" rx="46" ry="20" fill="{c["boots"]}" {OUTLINE}/>\n'
            f'<ellipse cx="{OX + 34}" cy="{OY - 10}" rx="42" ry="19" fill="{c["boots"]}" {OUTLINE}/>\n'
            f'<rect x="{OX - 58}" y="{OY - 60}" width="36" height="46" fill="{c["sleeve"]}" {OUTLINE}/>\n'
            f'<rect x="{OX + 16}" y="{OY - 60}" width="36" height="46" fill="{c["sleeve"]}" {OUTLINE}/>\n')


def body(c, breath):
    sy = 1 + breath
    t = f'translate({OX} {OY - 50}) scale(1 {n(sy)}) translate({-OX} {-(OY - 50)})'
    return (f'<g transform="{t}">\n'
            f'<path d="M{OX - 92},{OY - 50} C{OX - 100},{OY - 150} {OX - 60},{OY - 170} {OX},{OY - 172} '
            f'C{OX + 60},{OY - 170} {OX + 100},{OY - 150} {OX + 92},{OY - 50} Z" fill="{c["tunic"]}" {OUTLINE}/>\n'
            f'<path d="M{OX + 30},{OY - 160} C{OX + 70},{OY - 150} {OX + 84},{OY - 110} {OX + 80},{OY - 60}" '
            f'fill="none" stroke="{c["tunic_light"]}" stroke-width="10" stroke-linecap="round"/>\n'
            f'<rect x="{OX - 94}" y="{OY - 96}" width="188" height="24" rx="6" fill="{c["belt"]}"/>\n'
            f'<rect x="{OX - 22}" y="{OY - 100}" width="44" height="32" rx="6" fill="#fed114" {OUTLINE}/>\n'
            '</g>\n')


def head(c, look, blink, brow):
    hx, hy = OX - 10 + look, OY - 205
    eye_h = 2 if blink else 9
    out = (
        # the beard, over the chest
        f'<path d="M{hx - 58},{hy + 4} C{hx - 84},{hy + 80} {hx - 40},{hy + 150} {hx - 4},{hy + 160} '
        f'C{hx + 36},{hy + 150} {hx + 80},{hy + 80} {hx + 56},{hy + 4} Z" fill="{c["beard"]}" {OUTLINE}/>\n'
        f'<path d="M{hx - 30},{hy + 70} C{hx - 26},{hy + 110} {hx - 14},{hy + 130} {hx - 4},{hy + 140}" '
        f'fill="none" stroke="{c["beard_shade"]}" stroke-width="6" stroke-linecap="round"/>\n'
        f'<path d="M{hx + 22},{hy + 72} C{hx + 22},{hy + 104} {hx + 12},{hy + 124} {hx + 4},{hy + 134}" '
        f'fill="none" stroke="{c["beard_shade"]}" stroke-width="6" stroke-linecap="round"/>\n'
        # the face
        f'<ellipse cx="{hx}" cy="{hy}" rx="50" ry="46" fill="{c["skin"]}" {OUTLINE}/>\n'
        f'<ellipse cx="{hx - 20}" cy="{hy - 6}" rx="6" ry="{eye_h}" fill="{DARK}"/>\n'
        f'<ellipse cx="{hx + 16}" cy="{hy - 6}" rx="6" ry="{eye_h}" fill="{DARK}"/>\n'
        f'<path d="M{hx - 32},{hy - 22 - brow} L{hx - 10},{hy - 18 - brow} M{hx + 6},{hy - 18 - brow} '
        f'L{hx + 28},{hy - 22 - brow}" stroke="{c["beard_shade"]}" stroke-width="8" stroke-linecap="round"/>\n'
        # moustache and nose
        f'<path d="M{hx - 44},{hy + 30} C{hx - 30},{hy + 10} {hx - 8},{hy + 12} {hx - 2},{hy + 22} '
        f'C{hx + 6},{hy + 12} {hx + 30},{hy + 10} {hx + 42},{hy + 30} C{hx + 20},{hy + 40} {hx + 4},{hy + 34} '
        f'{hx - 2},{hy + 30} C{hx - 8},{hy + 34} {hx - 24},{hy + 40} {hx - 44},{hy + 30} Z" '
        f'fill="{c["beard"]}" {OUTLINE}/>\n'
        f'<ellipse cx="{hx - 6}" cy="{hy + 12}" rx="18" ry="15" fill="{c["nose"]}" {OUTLINE}/>\n'
        f'<ellipse cx="{hx - 11}" cy="{hy + 7}" rx="5" ry="4" fill="#ffffff" fill-opacity="0.6"/>\n'
        # the hat, its tip falling backwards (to the right)
        f'<path d="M{hx - 62},{hy - 24} C{hx - 50},{hy - 90} {hx + 10},{hy - 150} {hx + 78},{hy - 150} '
        f'C{hx + 50},{hy - 120} {hx + 60},{hy - 70} {hx + 62},{hy - 24} Z" fill="{c["hat"]}" {OUTLINE}/>\n'
        f'<path d="M{hx - 30},{hy - 62} C{hx - 14},{hy - 100} {hx + 20},{hy - 128} {hx + 50},{hy - 138}" '
        f'fill="none" stroke="{c["hat_light"]}" stroke-width="9" stroke-linecap="round"/>\n'
        f'<rect x="{hx - 66}" y="{hy - 36}" width="132" height="22" rx="11" fill="{c["hat_light"]}" {OUTLINE}/>\n')
    return out


def arms_and_pick(c, swing):
    sx, sy = SHOULDER
    tx, ty = n(sx + TIP[0]), n(sy + TIP[1])
    end = (sx - 196, sy)  # the handle's far end, where the head is fixed
    t = f'rotate({n(swing)} {sx} {sy})'
    return (f'<g transform="{t}">\n'
            # the handle
            f'<path d="M{sx + 10},{sy} L{end[0]},{end[1]}" stroke="{DARK}" stroke-width="20" stroke-linecap="round"/>\n'
            f'<path d="M{sx + 10},{sy} L{end[0]},{end[1]}" stroke="#8a5a2e" stroke-width="11" stroke-linecap="round"/>\n'
            # the head: a curved steel blade across the handle's end, its lower point the tip
            f'<path d="M{end[0] + 18},{end[1] - 52} C{end[0] - 4},{end[1] - 30} {end[0] - 8},{end[1] + 10} {tx},{ty} '
            f'C{end[0] + 4},{end[1] + 14} {end[0] + 12},{end[1] - 20} {end[0] + 30},{end[1] - 44} Z" '
            f'fill="#b9bcc6" {OUTLINE}/>\n'
            f'<rect x="{end[0] - 8}" y="{end[1] - 14}" width="24" height="28" rx="4" fill="#6e717c" {OUTLINE}/>\n'
            # the sleeves and hands
            f'<path d="M{sx},{sy} L{sx - 52},{sy + 4}" stroke="{DARK}" stroke-width="40" stroke-linecap="round"/>\n'
            f'<path d="M{sx},{sy} L{sx - 52},{sy + 4}" stroke="{c["sleeve"]}" stroke-width="30" stroke-linecap="round"/>\n'
            f'<circle cx="{sx - 62}" cy="{sy}" r="17" fill="{c["skin"]}" {OUTLINE}/>\n'
            f'<circle cx="{sx - 100}" cy="{sy}" r="16" fill="{c["skin"]}" {OUTLINE}/>\n'
            '</g>\n')


def frame(c, swing, lean, breath=0.0, look=0, blink=False, brow=0):
    upper = f'rotate({n(lean)} {HIP[0]} {HIP[1]})'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
            + boots(c)
            + f'<g transform="{upper}">\n' + body(c, breath) + head(c, look, blink, brow)
            + arms_and_pick(c, swing) + '</g>\n</svg>\n')


def write(name, index, text):
    d = os.path.join(ROOT, 'assets', 'sprites', name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f'{index}.svg'), 'w') as f:
        f.write(text)


# Rest: the pick held low in front, its head near the ground.
REST_SWING = -24

def main():
    impact, impact_lean = IMPACT_SWING, IMPACT_LEAN
    tip = tip_at(impact, impact_lean)
    assert abs(tip[0] - STRIKE[0]) < 3 and abs(tip[1] - STRIKE[1]) < 3, tip
    # work cycle: impact on 32, a small bounce, the lift, a held wind-up, the swing down
    swing_keys = [(32, impact), (34, impact - 3), (37, impact + 10), (0, 62), (10, 106),
                  (18, 116), (22, 118), (26, 98), (29, 62), (31, impact + 12)]
    lean_keys = [(32, impact_lean), (36, -5), (0, 0), (14, 5), (22, 6), (28, 0), (31, -6)]
    for g, c in GNOMES.items():
        for f in range(44):
            # The slow lift and the held wind-up change a pose every second frame, the swing
            # down and the strike every frame: a held pose is the same picture, which the
            # window keeps once.
            k = f - f % 2 if f < 26 else f
            s = impact if k == 32 else smooth(swing_keys, k, 44)
            l = impact_lean if k == 32 else smooth(lean_keys, k, 44)
            write(f'sp_gnoome_{g}', f, frame(c, s, l, brow=3 if 26 <= k <= 33 else 0))
        for f in range(24):
            breath = 0.02 * math.sin(2 * math.pi * f / 24)
            write(f'sp_gnoome_{g}_b', f, frame(c, REST_SWING, 0, breath, blink=f in (14, 15)))
            # taps the pick twice and glances towards the viewer and back, a pose every
            # second frame
            k = f - f % 2
            tap = 5 * max(0.0, math.sin(4 * math.pi * k / 24))
            look = round(8 * math.sin(2 * math.pi * k / 24))
            write(f'sp_gnoome_{g}_a', f, frame(c, REST_SWING + tap, 0, look=look, brow=2 if k < 12 else 0))


if __name__ == '__main__':
    main()
