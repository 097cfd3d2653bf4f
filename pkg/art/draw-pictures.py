#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the tree pictures of the sample data with ImageMagick: each is drawn at four times its
# size and scaled down to 97x137, the size of the picture box. Usage: draw-pictures.py OUTDIR
import math, os, subprocess, sys, tempfile
S = 4
W, H = 97 * S, 137 * S

def pts(points):
    return " ".join("%.1f,%.1f" % p for p in points)

def place(points, cx, cy, scale, angle_deg):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + scale * (x * ca - y * sa), cy + scale * (x * sa + y * ca)) for x, y in points]

def midrib_leaf(halfwidth, n=160):
    # leaf along the y axis from base (y=0) to tip (y=-1); halfwidth(u) in leaf lengths
    right = [(halfwidth(i / n), -i / n) for i in range(n + 1)]
    left = [(-x, y) for x, y in reversed(right)]
    return right + left

def oak_leaf():
    def w(u):
        env = 0.36 * math.sin(math.pi * min(1.0, u * 1.02)) ** 0.7 * (0.7 + 0.45 * u)
        lobes = 0.32 + 0.68 * abs(math.sin(math.pi * 4.5 * u + 0.3)) ** 0.6
        ear = 0.10 * math.exp(-((u - 0.04) / 0.04) ** 2)  # the small ears at the base
        return env * lobes + ear
    return midrib_leaf(w)

def beech_leaf():
    def w(u):
        env = 0.30 * math.sin(math.pi * u ** 0.8) ** 0.9
        wave = 1 + 0.06 * math.sin(math.pi * 16 * u)
        return env * wave
    return midrib_leaf(w)

def plane_leaf(n=400):
    lobes = [(-90, 1.0), (-90 - 52, 0.86), (-90 + 52, 0.86), (-90 - 112, 0.5), (-90 + 112, 0.5)]
    out = []
    for i in range(n):
        t = -180 + 360 * i / n
        r = 0.30
        for ang, a in lobes:
            d = math.radians((t - ang + 180) % 360 - 180)
            r = max(r, 0.30 + (a - 0.30) * max(0.0, math.cos(d * 2.2)) ** 2)
        if abs(((t - 90 + 180) % 360) - 180) < 25:  # notch where the stalk meets the blade
            r *= 0.6 + 0.4 * abs(((t - 90 + 180) % 360) - 180) / 25
        out.append((r * math.cos(math.radians(t)), r * math.sin(math.radians(t))))
    return out

def background():
    return ["-size", "%dx%d" % (W, H), "gradient:#cfe6f7-#f4f9fd"]

def ground():
    return ["-fill", "#7fae5a", "-draw", "rectangle 0,%d %d,%d" % (H - 60, W, H),
            "-fill", "#6c9a4a", "-draw", "ellipse %d,%d %d,%d 0,360" % (W // 2, H - 60, 150, 14)]

def circles(layout, colour):
    cmd = ["-fill", colour]
    for cx, cy, r in layout:
        cmd += ["-draw", "circle %d,%d %d,%d" % (cx, cy, cx + r, cy)]
    return cmd

def leaf_badge(leaf_cmds):
    # pale disc in the lower right corner holding the leaf
    return ["-fill", "#fbfdf6", "-stroke", "#5d7f3a", "-strokewidth", "4",
            "-draw", "circle %d,%d %d,%d" % (W - 72, H - 72, W - 72 + 64, H - 72),
            "-stroke", "none"] + leaf_cmds

def draw_leaf(outline, cx, cy, scale, angle, fill, vein_lines):
    cmd = ["-fill", fill, "-stroke", "#2e4d1a", "-strokewidth", "2",
           "-draw", "polygon " + pts(place(outline, cx, cy, scale, angle)), "-stroke", "#2e4d1a",
           "-strokewidth", "2.5", "-fill", "none"]
    for line in vein_lines:
        cmd += ["-draw", "polyline " + pts(place(line, cx, cy, scale, angle))]
    return cmd + ["-stroke", "none"]

def render(name, cmds):
    big = os.path.join(WORKDIR, name + "-big.png")
    subprocess.run(["convert"] + background() + cmds + [big], check=True)
    subprocess.run(["convert", big, "-filter", "Lanczos", "-resize", "97x137!", "-strip",
                    "-define", "png:exclude-chunks=date,time", "PNG24:" + sys.argv[1] + "/" + name + ".png"],
                   check=True)

WORKDIR = tempfile.mkdtemp()
midrib = [[(0, 0.12), (0, -0.95)]]

# Oak: short, stout trunk, low heavy limbs and a broad, lumpy, spreading crown.
oak = ground()
oak += ["-fill", "#5b3d22", "-draw", "polygon 160,490 230,490 222,380 300,250 282,240 210,330 "
        "200,230 186,230 180,330 110,230 92,242 168,380"]
oak += circles([(90, 210, 62), (150, 160, 72), (235, 150, 78), (305, 205, 60), (195, 225, 70),
                (70, 270, 46), (320, 270, 44), (130, 265, 55), (260, 265, 58), (195, 105, 55)], "#3f6b2a")
oak += circles([(135, 140, 40), (220, 120, 42), (85, 195, 30), (290, 180, 32), (185, 200, 34)], "#588c3a")
oak += ["-fill", "#5b3d22", "-draw", "polygon 150,292 158,292 176,330 170,334",
        "-draw", "polygon 236,292 244,294 218,334 212,330"]
oak += leaf_badge(draw_leaf(oak_leaf(), W - 80, H - 30, 100, 35, "#6b9a3c", midrib))
render("oak", oak)

# Beech: smooth grey trunk under a tall, dense, evenly domed crown that reaches low.
beech = ground()
beech += ["-fill", "#8c918e", "-draw", "polygon 174,492 214,492 208,300 182,300"]
beech += circles([(194, 200, 140), (110, 270, 80), (280, 270, 80), (194, 120, 100), (194, 300, 90)], "#2f6b34")
beech += circles([(150, 140, 55), (110, 230, 40), (200, 90, 45)], "#43874a")
beech += ["-fill", "#8c918e", "-draw", "polygon 180,495 210,495 206,372 184,372"]
veins = midrib + [[(0, -u), (0.22 * math.sin(math.pi * (u + 0.05) ** 0.8) * s, -u - 0.10)]
                  for u in (0.18, 0.3, 0.42, 0.54, 0.66, 0.78) for s in (-1, 1)]
beech += leaf_badge(draw_leaf(beech_leaf(), W - 80, H - 30, 98, 35, "#5c9a3e", veins))
render("beech", beech)

# Plane: tall trunk with flaking, patchy bark and a high, rounded, open crown.
plane = ground()
plane += ["-fill", "#a8a27a", "-draw", "polygon 176,492 214,492 208,250 184,250",
          "-draw", "polygon 196,300 206,300 270,210 258,200", "-draw", "polygon 190,300 182,300 125,215 137,205"]
plane += circles([(194, 150, 105), (115, 200, 70), (275, 200, 70), (150, 95, 62), (245, 100, 62),
                  (194, 245, 60)], "#4a7a2e")
plane += circles([(160, 110, 38), (230, 130, 36), (120, 185, 30)], "#62983f")
plane += ["-fill", "#a8a27a", "-draw", "polygon 178,492 212,492 208,300 184,300",
          "-fill", "#e3dcb4", "-draw", "ellipse 192,330 6,12 0,360", "-draw", "ellipse 204,395 5,14 0,360",
          "-draw", "ellipse 188,440 6,10 0,360", "-fill", "#6f6a4a",
          "-draw", "ellipse 203,350 4,9 0,360", "-draw", "ellipse 190,470 5,8 0,360",
          "-draw", "ellipse 200,425 4,7 0,360"]
plane_veins = [[(0, 0.45), (0, 0)], [(0, 0), (0, -0.92)],
               [(0, 0), (0.84 * math.cos(math.radians(-38)), 0.84 * math.sin(math.radians(-38)))],
               [(0, 0), (-0.84 * math.cos(math.radians(-38)), 0.84 * math.sin(math.radians(-38)))]]
plane += leaf_badge(draw_leaf(plane_leaf(), W - 72, H - 78, 60, 0, "#6aa241", plane_veins))
render("plane", plane)
