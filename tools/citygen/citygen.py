#!/usr/bin/env python3
"""Builds the match scene and its city district.

Writes, under the assets folder:
  templates/city/district.json  the city: ground, blocks of buildings, fenced parks with links
                                over their fences, street barriers, walk points, spawn points
  scenes/game.json              the match: camera, light, a copy of the district, the player's
                                marker and formation, the match controller, the civilian
                                spawner, the first civilians and the match's user interface,
                                plus what other parts of the game hand in as scene fragments
                                (docs/scene-fragments/*.json: additions to objects, new objects)
  the whole files those fragments carry (e.g. their walkers' animation controllers)

The output depends only on the constants below (a fixed random seed) and the fragments, so
running the tool again gives the same files byte for byte. `--check` compares instead of
writing and exits 1 when a file is out of date.
"""

import argparse
import json
import math
import random
import sys
from pathlib import Path

SEED = 7331

# ---- city layout (metres) ------------------------------------------------------------------

HALF = 64.0  # the ground spans -HALF..HALF on x and z
STREETS = [-60.0, -30.0, 0.0, 30.0, 60.0]  # street centre lines, the same on x and z
STREET_HALF_WIDTH = 4.0
SIDEWALK = 1.0  # buildings stand this far back from the street
ALLEY = 3.0  # walkable gap between the buildings of one block
FENCE_HEIGHT = 1.2
FENCE_THICKNESS = 0.3
LINK_REACH = 1.6  # a link over a fence lands this far from the fence's middle on either side

# Blocks by (column, row), 0..3 from -x / -z. Parks are fenced; their fences are crossed by links.
PARKS = {(1, 2), (2, 0)}
PLAZAS = {(2, 2)}  # open squares: no buildings, no fence
# Fences across streets: (axis of the street, street centre, position along it).
BARRIERS = [("x", -30.0, 15.0), ("z", 30.0, 45.0)]

# ---- the city's look: surfaces, roofs and props (drawn only; nothing walks on or bumps them) --

DECOR_SEED = SEED + 1  # props have their own random numbers: the layout above stays as it is
KERB_WIDTH = 0.25
KERB_HEIGHT = 0.12
CROSSING = 3.0  # zebra crossings this deep at both ends of every street segment
SLAB = 0.03  # paving and grass lie this thick on the ground
ROOF = 0.3  # the roof's gravel layer on a building
LAMP_SPACING = 11.0
LAMP_SIZE = (1.6, 4.2, 1.6)
FACADES = ["city/facade", "city/facade_brown", "city/facade_grey", "city/facade_white"]
MAT = {"asphalt": "city/asphalt", "road": "city/road", "crossing": "city/crossing",
       "pavement": "city/pavement", "plaza": "city/plaza", "kerb": "city/kerb",
       "grass": "city/grass", "roof": "city/roof", "concrete": "city/concrete",
       "fence": "city/fence", "brick": "city/brick", "prop": "ToumingOff"}

PLAYER_START = (0.0, 0.0, -45.0)
WALK_POINT_CLEARANCE = 25.0  # no rival starts closer than this to the player's marker
INITIAL_CIVILIANS = 28

# ---- match tuning ----------------------------------------------------------------------------

RIVAL_SKINS = ["skins/red", "skins/blue", "skins/green", "skins/yellow", "skins/purple",
               "skins/orange", "skins/cyan"]
PLAYER_SKIN = "skins/player"
# Base zombie count of a rival per level (entry 0 serves no level; level 1 rivals have 2).
ZOMBIE_COUNT_LEVEL = [3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30]
RECOVER_CD = 20.0
ADD_ZOMBIE_CD = 15.0
CIVILIAN_INTERVAL = 3.0
JOYSTICK_SPEED = 3.0  # overwritten by the speed upgrade when the match starts
KINDS = 5


def r3(v):
    return [round(float(c), 3) for c in v]


# ---- the district ----------------------------------------------------------------------------


def blocks():
    """The 16 blocks between the streets: (column, row, x0, x1, z0, z1)."""
    out = []
    for col in range(len(STREETS) - 1):
        for row in range(len(STREETS) - 1):
            x0 = STREETS[col] + STREET_HALF_WIDTH
            x1 = STREETS[col + 1] - STREET_HALF_WIDTH
            z0 = STREETS[row] + STREET_HALF_WIDTH
            z1 = STREETS[row + 1] - STREET_HALF_WIDTH
            out.append((col, row, x0, x1, z0, z1))
    return out


def box_object(name, tag, center, size, mesh="cube", material="ToumingOff", collider=True):
    comps = [{"type": "NavObstacle"}]
    if collider:
        comps.append({"type": "BoxCollider"})
    comps.append({"type": "MeshRenderer", "mesh": mesh, "material": material})
    return {"name": name, "tag": tag, "position": r3(center), "scale": r3(size),
            "components": comps}


def building_lots(rng, x0, x1, z0, z1):
    """Splits a block into 1, 2 or 4 lots with alleys between them."""
    x0, x1, z0, z1 = x0 + SIDEWALK, x1 - SIDEWALK, z0 + SIDEWALK, z1 - SIDEWALK
    split = rng.choice(["whole", "x", "z", "four", "four"])
    xs = [(x0, x1)]
    zs = [(z0, z1)]
    if split in ("x", "four"):
        m = rng.uniform(x0 + 7, x1 - 7)
        xs = [(x0, m - ALLEY / 2), (m + ALLEY / 2, x1)]
    if split in ("z", "four"):
        m = rng.uniform(z0 + 7, z1 - 7)
        zs = [(z0, m - ALLEY / 2), (m + ALLEY / 2, z1)]
    return [(a, b, c, d) for (a, b) in xs for (c, d) in zs]


def park(rng, name, x0, x1, z0, z1, children, links):
    fx0, fx1, fz0, fz1 = x0 + SIDEWALK, x1 - SIDEWALK, z0 + SIDEWALK, z1 - SIDEWALK
    cx, cz = (fx0 + fx1) / 2, (fz0 + fz1) / 2
    w, d = fx1 - fx0, fz1 - fz0
    y = FENCE_HEIGHT / 2
    sides = [
        ("south", (cx, y, fz0), (w, FENCE_HEIGHT, FENCE_THICKNESS), (0, 0, -1)),
        ("north", (cx, y, fz1), (w, FENCE_HEIGHT, FENCE_THICKNESS), (0, 0, 1)),
        ("west", (fx0, y, cz), (FENCE_THICKNESS, FENCE_HEIGHT, d), (-1, 0, 0)),
        ("east", (fx1, y, cz), (FENCE_THICKNESS, FENCE_HEIGHT, d), (1, 0, 0)),
    ]
    for side, c, s, out in sides:
        children.append(box_object(f"{name}_fence_{side}", "obj", c, s, material=MAT["fence"]))
        # One link over the middle of each side, the way in and out of the park.
        links.append({
            "name": f"{name}_link_{side}",
            "position": r3((c[0], 0, c[2])),
            "components": [{"type": "NavLink", "start": r3([o * LINK_REACH for o in out]),
                            "end": r3([-o * LINK_REACH for o in out]), "bidirectional": True,
                            "width": 1.0}],
        })
    # A few trees inside, kept clear of the links' landing spots.
    for t in range(5):
        tx = rng.uniform(fx0 + 3.5, fx1 - 3.5)
        tz = rng.uniform(fz0 + 3.5, fz1 - 3.5)
        if abs(tx - cx) < 2.5 or abs(tz - cz) < 2.5:
            tx += 3.0 if tx >= cx else -3.0
        tree = box_object(f"{name}_tree{t}", "obj", (tx, 2.0, tz), (1.2, 4.0, 1.2))
        # The trunk collides; the drawn tree is a child, wider than the trunk's box.
        tree["components"] = [c for c in tree["components"] if c["type"] != "MeshRenderer"]
        tree["children"] = [drawn("crown", (0, 0.1, 0), (2.7, 1.2, 2.7), "tree", MAT["prop"])]
        children.append(tree)


def barrier(name, axis, street, along, children, links):
    """A fence across a street; a link carries walkers over its middle."""
    half = STREET_HALF_WIDTH + SIDEWALK + 0.5  # reaches into the buildings on both sides
    y = FENCE_HEIGHT / 2
    if axis == "x":  # the street runs along z at x = street
        c, s, out = (street, y, along), (2 * half, FENCE_HEIGHT, FENCE_THICKNESS), (0, 0, 1)
    else:  # the street runs along x at z = street
        c, s, out = (along, y, street), (FENCE_THICKNESS, FENCE_HEIGHT, 2 * half), (1, 0, 0)
    children.append(box_object(f"{name}_fence", "obj", c, s, material=MAT["fence"]))
    links.append({
        "name": f"{name}_link",
        "position": r3((c[0], 0, c[2])),
        "components": [{"type": "NavLink", "start": r3([-o * LINK_REACH for o in out]),
                        "end": r3([o * LINK_REACH for o in out]), "bidirectional": True,
                        "width": 1.0}],
    })


def walk_points():
    pts = []
    for x in STREETS:
        for z in STREETS:
            if math.dist((x, z), (PLAYER_START[0], PLAYER_START[2])) < WALK_POINT_CLEARANCE:
                continue
            pts.append((x, 0.0, z))
    for col, row, x0, x1, z0, z1 in blocks():
        if (col, row) in PARKS or (col, row) in PLAZAS:
            pts.append(((x0 + x1) / 2, 0.0, (z0 + z1) / 2))
    return pts


def spawn_points():
    """Half-way along street segments, spread over the whole district."""
    pts = []
    for i, s in enumerate(STREETS):
        for j in range(len(STREETS) - 1):
            if (i + j) % 2:
                continue
            mid = (STREETS[j] + STREETS[j + 1]) / 2
            pts.append((s, 0.0, mid))
            pts.append((mid, 0.0, s))
    # None on a barrier's fence: those move a few metres along their street.
    for k, (x, y, z) in enumerate(pts):
        for axis, street, along in BARRIERS:
            on = (x, z) == (street, along) if axis == "x" else (x, z) == (along, street)
            if on:
                pts[k] = (x, y, z + 5) if axis == "x" else (x + 5, y, z)
    return pts


def drawn(name, position, scale, mesh, material, rotation=None):
    """An object that is only drawn: no collider, no navigation."""
    o = {"name": name, "position": r3(position), "scale": r3(scale),
         "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if rotation:
        o["rotation"] = r3(rotation)
    return o


def streets():
    """Road with lane markings along every street segment, zebra crossings at both ends; the
    crossings' squares are the ground's plain asphalt."""
    out = []
    for i, s in enumerate(STREETS):
        for j in range(len(STREETS) - 1):
            a, b = STREETS[j] + STREET_HALF_WIDTH, STREETS[j + 1] - STREET_HALF_WIDTH
            for along_x in (False, True):
                turn = (0, 90, 0) if along_x else None
                axis = "x" if along_x else "z"

                def at(t, y):
                    return (t, y, s) if along_x else (s, y, t)

                name = f"street_{axis}{i}_{j}"
                w = 2 * STREET_HALF_WIDTH
                out.append(drawn(name, at((a + b) / 2, 0.01), (w, 0.02, b - a - 2 * CROSSING),
                                 "cube", MAT["road"], turn))
                for k, t in enumerate((a + CROSSING / 2, b - CROSSING / 2)):
                    out.append(drawn(f"{name}_crossing{k}", at(t, 0.01), (w, 0.02, CROSSING),
                                     "cube", MAT["crossing"], turn))
    return out


def kerbs(name, x0, x1, z0, z1):
    cx, cz, w, d = (x0 + x1) / 2, (z0 + z1) / 2, x1 - x0, z1 - z0
    y, k = KERB_HEIGHT / 2, KERB_WIDTH / 2
    return [drawn(f"{name}_kerb_south", (cx, y, z0 + k), (w, KERB_HEIGHT, KERB_WIDTH), "cube",
                  MAT["kerb"]),
            drawn(f"{name}_kerb_north", (cx, y, z1 - k), (w, KERB_HEIGHT, KERB_WIDTH), "cube",
                  MAT["kerb"]),
            drawn(f"{name}_kerb_west", (x0 + k, y, cz), (KERB_WIDTH, KERB_HEIGHT, d), "cube",
                  MAT["kerb"]),
            drawn(f"{name}_kerb_east", (x1 - k, y, cz), (KERB_WIDTH, KERB_HEIGHT, d), "cube",
                  MAT["kerb"])]


def street_lamps(name, x0, x1, z0, z1):
    """Lamps in the kerb line, their arms over the street, clear of the corners."""
    out = []
    inset = KERB_WIDTH / 2
    sides = [("s", (x0, z0 + inset), (1, 0), 180), ("n", (x0, z1 - inset), (1, 0), 0),
             ("w", (x0 + inset, z0), (0, 1), 270), ("e", (x1 - inset, z0), (0, 1), 90)]
    length = x1 - x0
    count = max(1, int(length // LAMP_SPACING))
    for side, (sx, sz), (dx, dz), yaw in sides:
        for k in range(count):
            t = length * (k + 0.5) / count
            # The arm points along the lamp's +x: turned to face the street.
            out.append(drawn(f"{name}_lamp_{side}{k}", (sx + dx * t, LAMP_SIZE[1] / 2, sz + dz * t),
                             LAMP_SIZE, "lamp", MAT["prop"], (0, yaw - 90, 0)))
    return out


def rooftop(rng, w, h, d):
    """A building's roof and what stands on it, in the building's own (unit) coordinates."""
    t = ROOF / h
    kids = [drawn("roof", (0, 0.5 + t / 2, 0), (1, t, 1), "cube", MAT["roof"])]
    for k in range(rng.choice([1, 1, 2])):
        bw, bh, bd = rng.uniform(1.4, 2.6), rng.uniform(0.8, 1.6), rng.uniform(1.4, 2.6)
        if bw > w - 2 or bd > d - 2:
            continue
        u = rng.uniform(-0.5 + (bw / 2 + 1) / w, 0.5 - (bw / 2 + 1) / w)
        v = rng.uniform(-0.5 + (bd / 2 + 1) / d, 0.5 - (bd / 2 + 1) / d)
        kids.append(drawn(f"roofBox{k}", (u, 0.5 + t + bh / h / 2, v), (bw / w, bh / h, bd / d),
                          "cube", MAT["concrete"]))
    return kids


def park_props(rng, name, x0, x1, z0, z1):
    """Benches facing the middle of the park's sides, a bin beside each."""
    fx0, fx1, fz0, fz1 = x0 + SIDEWALK, x1 - SIDEWALK, z0 + SIDEWALK, z1 - SIDEWALK
    cx, cz = (fx0 + fx1) / 2, (fz0 + fz1) / 2
    out = []
    for k, (bx, bz, yaw) in enumerate(((cx - 4, fz0 + 2.2, 0), (cx + 4, fz1 - 2.2, 180),
                                       (fx0 + 2.2, cz + 4, 90), (fx1 - 2.2, cz - 4, 270))):
        out.append(drawn(f"{name}_bench{k}", (bx, 0.45, bz), (1.8, 0.9, 1.2), "bench",
                         MAT["prop"], (0, yaw, 0)))
        ox, oz = (1.4, 0) if yaw in (0, 180) else (0, 1.4)
        out.append(drawn(f"{name}_bin{k}", (bx + ox, 0.45, bz + oz), (0.6, 0.9, 0.6), "bin",
                         MAT["prop"]))
    return out


def plaza_props(name, x0, x1, z0, z1):
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    out = []
    for k, (dx, dz, yaw) in enumerate(((0, -5, 0), (0, 5, 180), (-5, 0, 90), (5, 0, 270))):
        out.append(drawn(f"{name}_bench{k}", (cx + dx, 0.45, cz + dz), (1.8, 0.9, 1.2), "bench",
                         MAT["prop"], (0, yaw, 0)))
    for k, (dx, dz) in enumerate(((-7, -7), (7, -7), (-7, 7), (7, 7))):
        out.append(drawn(f"{name}_lamp{k}", (cx + dx, LAMP_SIZE[1] / 2, cz + dz), LAMP_SIZE, "lamp",
                         MAT["prop"], (0, 45 + 90 * k, 0)))
    return out


def ground_cover(deco):
    """Paving, kerbs, grass and props of every block."""
    out = []
    for col, row, x0, x1, z0, z1 in blocks():
        name = f"block{col}{row}"
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        paving = MAT["plaza"] if (col, row) in PLAZAS else MAT["pavement"]
        out.append(drawn(f"{name}_paving", (cx, SLAB / 2, cz), (x1 - x0, SLAB, z1 - z0), "cube",
                         paving))
        if (col, row) in PARKS:
            gw, gd = x1 - x0 - 2 * SIDEWALK, z1 - z0 - 2 * SIDEWALK
            out.append(drawn(f"{name}_grass", (cx, SLAB, cz), (gw, SLAB, gd), "cube",
                             MAT["grass"]))
            out += park_props(deco, name, x0, x1, z0, z1)
        if (col, row) in PLAZAS:
            out += plaza_props(name, x0, x1, z0, z1)
        out += kerbs(name, x0, x1, z0, z1)
        out += street_lamps(name, x0, x1, z0, z1)
    return out


def district(rng):
    children = [{
        "name": "Ground",
        "position": [0, -0.5, 0],
        "scale": [2 * HALF, 1, 2 * HALF],
        "components": [{"type": "NavSurface"},
                       {"type": "MeshRenderer", "mesh": "cube", "material": MAT["asphalt"]}],
    }]
    deco = random.Random(DECOR_SEED)
    links = []
    for col, row, x0, x1, z0, z1 in blocks():
        name = f"block{col}{row}"
        if (col, row) in PARKS:
            park(rng, name + "_park", x0, x1, z0, z1, children, links)
            continue
        if (col, row) in PLAZAS:
            continue
        for k, (a, b, c, d) in enumerate(building_lots(rng, x0, x1, z0, z1)):
            h = rng.choice([8, 10, 12, 14, 16, 18, 22, 26, 30])
            house = box_object(f"{name}_building{k}", "obj", ((a + b) / 2, h / 2, (c + d) / 2),
                               (b - a, h, d - c), material=FACADES[(col + 2 * row + k) % 4])
            house["children"] = rooftop(deco, b - a, h, d - c)
            children.append(house)
    for k, (axis, street, along) in enumerate(BARRIERS):
        barrier(f"barrier{k}", axis, street, along, children, links)
    wall = 1.0
    for side, c, s in (("south", (0, 1.5, -HALF - wall / 2), (2 * HALF + 2 * wall, 3, wall)),
                       ("north", (0, 1.5, HALF + wall / 2), (2 * HALF + 2 * wall, 3, wall)),
                       ("west", (-HALF - wall / 2, 1.5, 0), (wall, 3, 2 * HALF)),
                       ("east", (HALF + wall / 2, 1.5, 0), (wall, 3, 2 * HALF))):
        children.append(box_object(f"wall_{side}", "obj", c, s, material=MAT["brick"]))
    children.append({"name": "Streets", "children": streets()})
    children.append({"name": "Blocks", "children": ground_cover(deco)})
    children.append({"name": "Links", "children": links})
    children.append({"name": "WalkPoints", "children": [
        {"name": f"walkPoint{k}", "tag": "enemyWalkPoint", "position": r3(p)}
        for k, p in enumerate(walk_points())]})
    children.append({"name": "SpawnPoints", "children": [
        {"name": f"spawnPoint{k}", "tag": "createPeoplePoint", "position": r3(p)}
        for k, p in enumerate(spawn_points())]})
    return {"object": {"name": "district", "children": children}}


# ---- the match scene -------------------------------------------------------------------------


def rect(anchor, pos, size, pivot=None):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "pivot": list(pivot if pivot else anchor), "anchoredPosition": list(pos),
            "sizeDelta": list(size)}


def stretch():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
            "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}


def label(name, text, anchor, pos, size, font=24, align="middleCenter", active=True):
    o = {"name": name, "components": [
        rect(anchor, pos, size),
        {"type": "Text", "text": text, "fontSize": font, "alignment": align}]}
    if not active:
        o["active"] = False
    return o


def button(name, text, op, anchor, pos, size=(220, 64), children=None):
    kids = [label("Label", text, (0.5, 0.5), (0, 0), size, font=26)]
    kids += children or []
    return {"name": name, "components": [
        rect(anchor, pos, size),
        {"type": "Image", "color": [0.15, 0.15, 0.15, 0.85]},
        {"type": "Button", "onClickObject": {"ref": "GameManage"},
         "onClickComponent": "gameManage", "onClickOperation": op}],
        "children": kids}


def panel(name, title, buttons, extra=None):
    kids = [label("Title", title, (0.5, 0.5), (0, 150), (600, 100), font=64)]
    kids += extra or []
    kids += buttons
    return {"name": name, "active": False, "components": [
        stretch(), {"type": "Image", "color": [0, 0, 0, 0.6]}], "children": kids}


def hint(name, text, y):
    """A full-screen hint: the whole screen is its button, and a tap closes it."""
    return {"name": name, "active": False, "components": [
        stretch(),
        {"type": "Image", "color": [0, 0, 0, 0.35]},
        {"type": "closeOnTap"},
        {"type": "Button", "onClickObject": {"ref": f"Canvas/{name}"},
         "onClickComponent": "closeOnTap", "onClickOperation": "btnClose"}],
        "children": [label("Text", text, (0.5, 0.5), (0, y), (1100, 60), font=30)]}


def skill_button(name, text, op, pos):
    lock = {"name": "Lock", "components": [
        stretch(),
        {"type": "Image", "color": [0, 0, 0, 0.65], "imageType": "filled",
         "fillMethod": "radial360", "fillOrigin": "top", "fillAmount": 0},
        {"type": "btnLock", "lockShow": {"ref": f"Canvas/{name}/Lock"}}]}
    return button(name, text, op, (1, 0), pos, size=(120, 120), children=[lock])


def ui():
    corner = (0, 1)
    return {
        "name": "Canvas",
        "components": [{"type": "Canvas", "referenceResolution": [1280, 720],
                        "scaleMode": "scaleWithScreenSize", "matchWidthOrHeight": 0.5}],
        "children": [
            label("LevelText", "关卡  1", corner, (20, -20), (260, 44), font=30, align="upperLeft"),
            {"name": "CoinIcon", "components": [
                rect((1, 1), (-230, -22), (36, 36)),
                {"type": "Image", "sprite": "ui/coin", "raycastTarget": False}]},
            label("CoinText", "0", (1, 1), (-20, -20), (180, 44), font=30, align="upperRight"),
            label("ShowText", "", (0.5, 1), (0, -90), (1000, 110), font=40, active=False),
            {"name": "NameList", "components": [
                rect(corner, (20, -80), (340, 320)),
                {"type": "VerticalLayoutGroup", "spacing": 4, "childControlWidth": True}],
                "children": [label("nameInUI", "", corner, (0, 0), (340, 34), font=22,
                                   align="middleLeft", active=False)]},
            {"name": "Joystick", "components": [
                rect((0, 0), (60, 60), (240, 240)),
                {"type": "Image", "sprite": "ui/joystick_base", "color": [1, 1, 1, 0.5]},
                {"type": "Joystick", "moveSpeed": JOYSTICK_SPEED, "target": {"ref": "playerTarget"},
                 "viewCamera": {"ref": "Main Camera"}, "knob": {"ref": "Canvas/Joystick/Knob"}}],
                "children": [{"name": "Knob", "components": [
                    rect((0.5, 0.5), (0, 0), (100, 100)),
                    {"type": "Image", "sprite": "ui/joystick_knob", "raycastTarget": False}]}]},
            skill_button("BtnRecover", "恢复", "btnRecover", (-40, 40)),
            skill_button("BtnAddZombie", "加僵尸", "btnAddZombie", (-180, 40)),
            button("BtnPause", "暂停", "btnPause", (1, 1), (-20, -76), size=(110, 56)),
            panel("PausePanel", "暂停", [
                button("BtnResume", "继续", "btnResume", (0.5, 0.5), (0, 10)),
                button("BtnMain", "主菜单", "btnMain", (0.5, 0.5), (0, -80))]),
            panel("WinPanel", "胜利", [
                button("BtnNext", "下一关", "btnNext", (0.5, 0.5), (0, -10)),
                button("BtnRestart", "重新开始", "btnRestart", (0.5, 0.5), (0, -90)),
                button("BtnMain", "主菜单", "btnMain", (0.5, 0.5), (0, -170))],
                extra=[label("RewardText", "", (0.5, 0.5), (0, 70), (400, 60), font=40)]),
            panel("LosePanel", "失败", [
                button("BtnRestart", "重新开始", "btnRestart", (0.5, 0.5), (0, -10)),
                button("BtnMain", "主菜单", "btnMain", (0.5, 0.5), (0, -90))]),
            # First-level hints; shown by the match on level 1, each gone with a tap.
            hint("controlTis", "拖动左下角的摇杆，带领你的僵尸大军", 120),
            hint("playTis", "咬住平民，把他们变成僵尸；消灭对手所有的僵尸就能获胜", 40),
        ],
    }


def formation():
    """Formation points of the player's horde: two rings around the marker."""
    pts = []
    for radius, count, turn in ((1.0, 4, 0.0), (2.0, 8, math.pi / 8)):
        for k in range(count):
            a = turn + 2 * math.pi * k / count
            pts.append((radius * math.sin(a), 0.0, radius * math.cos(a)))
    return [{"name": f"point{k}", "position": r3(p)} for k, p in enumerate(pts)]


def civilians(rng):
    """The first civilians, standing on the streets away from the player's start."""
    out = []
    k = 0
    while len(out) < INITIAL_CIVILIANS:
        s = rng.choice(STREETS)
        t = rng.uniform(-HALF + 3, HALF - 3)
        off = rng.uniform(-STREET_HALF_WIDTH + 1, STREET_HALF_WIDTH - 1)
        x, z = (s + off, t) if rng.random() < 0.5 else (t, s + off)
        k += 1
        if math.dist((x, z), (PLAYER_START[0], PLAYER_START[2])) < 8:
            continue
        out.append({"template": f"people/citizen{len(out) % 2}", "name": f"citizen{len(out)}",
                    "position": r3((x, 0, z))})
    return out


def game_scene(rng):
    return {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 95, -95],
         "rotation": [45, 0, 0], "components": [{"type": "Camera", "fieldOfView": 35,
                                                 "farClip": 400}]},
        {"name": "Sun", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "intensity": 1.3, "shadows": True}]},
        {"template": "city/district", "name": "City"},
        {"name": "playerTarget", "tag": "Player", "position": r3(PLAYER_START), "components": [
            {"type": "player", "zombieCount": 2, "zombieColor": PLAYER_SKIN,
             "targetPoints": {"ref": "playerTarget/targetPoints"},
             "jiantou": {"ref": "playerTarget/jiantou"},
             "joystick": {"ref": "Canvas/Joystick"}}],
         "children": [
             {"name": "targetPoints", "children": formation()},
             {"name": "jiantou", "position": [0, 0.1, 1.6], "scale": [0.6, 0.05, 1.0],
              "components": [{"type": "MeshRenderer", "mesh": "cube", "material": "ToumingOff"}]},
         ]},
        {"name": "GameManage", "tag": "gameManage", "components": [
            {"type": "gameManage",
             "zombieColor": RIVAL_SKINS,
             "zombieCountLevel": ZOMBIE_COUNT_LEVEL,
             "levelText": {"ref": "Canvas/LevelText"},
             "zombieObj": [{"template": f"zombies/zombie{k}"} for k in range(KINDS)],
             "playerScript": {"ref": "playerTarget"},
             "gameWinUI": {"ref": "Canvas/WinPanel"},
             "gameLoseUI": {"ref": "Canvas/LosePanel"},
             "showText": {"ref": "Canvas/ShowText"},
             "coinText": {"ref": "Canvas/CoinText"},
             "rewardText": {"ref": "Canvas/WinPanel/RewardText"},
             "nameInUI": {"ref": "Canvas/NameList/nameInUI"},
             "btnRecoverCD": RECOVER_CD,
             "btnAddZombieCD": ADD_ZOMBIE_CD,
             "controlTis": {"ref": "Canvas/controlTis"},
             "playTis": {"ref": "Canvas/playTis"}},
            {"type": "soundResources"},
            {"type": "AudioSource"}]},
        {"name": "create", "components": [
            {"type": "create", "createCD": CIVILIAN_INTERVAL,
             "people": [{"template": "people/citizen0"}, {"template": "people/citizen1"}]}]},
        ui(),
    ] + civilians(rng)}


# ---- scene fragments -------------------------------------------------------------------------
# Other parts of the game hand the match scene their objects as fragments under
# docs/scene-fragments/: what to add to objects of the scene, new root objects, whole files.


class FragmentError(Exception):
    pass


def load_fragment(path):
    try:
        doc = json.loads(path.read_text(encoding="utf-8"))
    except OSError as e:
        raise FragmentError(f"{path}: cannot read: {e}")
    except json.JSONDecodeError as e:
        raise FragmentError(f"{path}: not valid JSON: {e}")
    if not isinstance(doc, dict):
        raise FragmentError(f"{path}: a fragment is a JSON object")
    return doc


def need(cond, path, where, what):
    if not cond:
        raise FragmentError(f"{path}: {where}: {what}")


def find_object(objects, obj_path):
    """The object of a scene's object list at a path of names joined by '/'."""
    names = obj_path.split("/")
    level = objects
    found = None
    for n in names:
        found = next((o for o in level if o.get("name") == n), None)
        if found is None:
            return None
        level = found.setdefault("children", [])
    return found


def add_to(objects, additions, path, where):
    need(isinstance(additions, dict), path, where, "must map object paths to additions")
    for obj_path, extra in additions.items():
        at = f"{where}.{obj_path}"
        target = find_object(objects, obj_path)
        need(target is not None, path, at, "no such object in the match scene")
        need(isinstance(extra, dict), path, at, "additions must be an object")
        for key, value in extra.items():
            if key in ("components", "children"):
                need(isinstance(value, list), path, f"{at}.{key}", "must be a list")
                target.setdefault(key, []).extend(value)
            elif key in ("position", "rotation", "scale", "tag", "active"):
                target[key] = value
            else:
                need(False, path, f"{at}.{key}", "unknown key")


def apply_fragments(scene, repo, files):
    folder = repo / "docs" / "scene-fragments"
    objects = scene["objects"]
    for path in sorted(folder.glob("*.json")) if folder.is_dir() else []:
        doc = load_fragment(path)
        rel = path.relative_to(repo).as_posix()
        if "game" in doc:
            game = doc["game"]
            need(isinstance(game, dict), rel, "game", "must be an object")
            add_to(objects, game.get("addTo", {}), rel, "game.addTo")
            roots = game.get("objects", [])
            need(isinstance(roots, list), rel, "game.objects", "must be a list")
            objects.extend(roots)
        if "addToRoot" in doc:
            need(isinstance(doc["addToRoot"], list), rel, "addToRoot", "must be a list")
            objects.extend(doc["addToRoot"])
        if "addToPausePanel" in doc:
            need(isinstance(doc["addToPausePanel"], list), rel, "addToPausePanel", "must be a list")
            add_to(objects, {"Canvas/PausePanel": {"children": doc["addToPausePanel"]}}, rel,
                   "addToPausePanel")
        for file_path, content in doc.get("files", {}).items():
            where = f"files.{file_path}"
            need(file_path.startswith("assets/") and ".." not in file_path.split("/"), rel, where,
                 "a file must lie under assets/")
            need(file_path.endswith(".json"), rel, where, "only JSON files are written")
            files[repo / file_path] = render(content)


# The canvas draws its children in order and taps go to the last one drawn: the panels and
# hints that cover the match stay after whatever the fragments add (the minimap, say).
OVERLAYS = ("PausePanel", "WinPanel", "LosePanel", "controlTis", "playTis")


def overlays_last(scene):
    for o in scene["objects"]:
        if o.get("name") == "Canvas":
            kids = o.get("children", [])
            o["children"] = ([c for c in kids if c.get("name") not in OVERLAYS] +
                             [c for c in kids if c.get("name") in OVERLAYS])


def render(doc):
    return json.dumps(doc, ensure_ascii=False, indent=1) + "\n"


def main():
    here = Path(__file__).resolve()
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", type=Path, default=here.parents[2] / "assets",
                    help="assets folder to write into (default: the repository's)")
    ap.add_argument("--check", action="store_true",
                    help="compare with the files on disk instead of writing them")
    args = ap.parse_args()

    rng = random.Random(SEED)
    outputs = {args.assets / "templates" / "city" / "district.json": render(district(rng))}
    scene = game_scene(rng)
    try:
        apply_fragments(scene, args.assets.parent, outputs)
    except FragmentError as e:
        print(f"citygen: {e}", file=sys.stderr)
        return 2
    overlays_last(scene)
    outputs[args.assets / "scenes" / "game.json"] = render(scene)
    stale = []
    for path, text in outputs.items():
        if args.check:
            try:
                current = path.read_text(encoding="utf-8")
            except OSError:
                current = None
            if current != text:
                stale.append(path)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    if stale:
        for p in stale:
            print(f"citygen: {p} is out of date; run tools/citygen/citygen.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
