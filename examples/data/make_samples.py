#!/usr/bin/env python3
"""Writes the bundled sample data of `korfit demo` (the *.txt files beside
this script). Every file comes from a fixed seed, so running the script again
gives the same bytes; the files are committed. Run it after changing a sample."""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, header, columns, rows, digits=4):
    with open(os.path.join(HERE, name), "w") as f:
        for line in header:
            f.write("# " + line + "\n")
        f.write(columns + "\n")
        for row in rows:
            f.write(" ".join(f"{v:.{digits}f}" for v in row) + "\n")


def straightness_profile():
    """Heights along a machine guideway: a slight slope, a long waviness,
    probe noise and two dust particles under the probe."""
    rng = random.Random(14001)
    rows = []
    for i in range(41):
        x = 1250.0 + 12.0 * i
        y = 340.0 + 0.0008 * (x - 1250.0) + 0.002 * math.sin(x / 45.0) + rng.gauss(0.0, 0.0006)
        if i in (13, 29):
            y += 0.025
        rows.append((x, y))
    write("straightness_profile.txt",
          ["Straightness profile of a guideway, machine coordinates in mm.",
           "Records 13 and 29 (lines 17 and 33) sit on dust particles."], "x y", rows)


def arc_outliers():
    """Edge points of a bore seen from one side: an arc of 140 degrees with
    noise, and three points on a chip."""
    rng = random.Random(14002)
    cx, cy, r = 412.7, -88.3, 63.5
    rows = []
    for i in range(36):
        a = math.radians(20.0 + 140.0 * i / 35.0)
        rr = r + rng.gauss(0.0, 0.05)
        if i in (7, 8, 23):
            rr += 1.8
        rows.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    write("arc_outliers.txt",
          ["Edge points of a bore (an arc of 140 degrees), mm; centre (412.7, -88.3), radius 63.5.",
           "Records 7, 8 and 23 lie on a chip."], "x y", rows)


def ellipse_far():
    """A tilted elliptical hole far from the machine's origin."""
    rng = random.Random(14003)
    cx, cy, a, b, tilt = 152340.5, 98712.25, 40.0, 18.0, math.radians(27.0)
    rows = []
    for i in range(48):
        t = 2 * math.pi * i / 48 + rng.uniform(-0.03, 0.03)
        u, v = a * math.cos(t), b * math.sin(t)
        rows.append((cx + u * math.cos(tilt) - v * math.sin(tilt) + rng.gauss(0.0, 0.03),
                     cy + u * math.sin(tilt) + v * math.cos(tilt) + rng.gauss(0.0, 0.03)))
    write("ellipse_far.txt",
          ["An elliptical hole far from the origin, mm: centre (152340.5, 98712.25),",
           "semi-axes 40 and 18, major axis at 27 degrees."], "x y", rows)


def parabola_profile():
    """Cross-section of a tilted reflector: y = 0.015 x^2 in its own frame."""
    rng = random.Random(14004)
    turn, tx, ty = math.radians(12.0), 310.0, 45.0
    rows = []
    for i in range(33):
        u = -40.0 + 2.5 * i
        v = 0.015 * u * u + rng.gauss(0.0, 0.02)
        rows.append((tx + u * math.cos(turn) - v * math.sin(turn), ty + u * math.sin(turn) + v * math.cos(turn)))
    write("parabola_profile.txt",
          ["Cross-section of a reflector, mm: y = 0.015 x^2 in its own frame,",
           "turned by 12 degrees, vertex at (310, 45)."], "x y", rows)


def matched_points():
    """Fiducial marks: found in a camera image (pixels, from) and measured on
    the stage (mm, to). The camera maps by a similarity."""
    rng = random.Random(14005)
    scale, turn, tx, ty = 0.0123, math.radians(3.2), 120.5, 80.25
    rows = []
    for i in range(5):
        for j in range(5):
            px = 180.0 + 400.0 * i + rng.uniform(-20, 20)
            py = 150.0 + 300.0 * j + rng.uniform(-20, 20)
            x = scale * (px * math.cos(turn) - py * math.sin(turn)) + tx + rng.gauss(0.0, 0.002)
            y = scale * (px * math.sin(turn) + py * math.cos(turn)) + ty + rng.gauss(0.0, 0.002)
            rows.append((px, py, x, y))
    write("matched_points.txt",
          ["Fiducial marks: camera image position (x y: from, pixels) and stage position (u v: to, mm).",
           "The camera maps by scale 0.0123 mm/pixel, rotation 3.2 degrees, shift (120.5, 80.25)."],
          "x y u v", rows)


def point_lines():
    """Edge points of a part found in an image (pixels), each matched to the
    nominal edge it lies on (a line c*y - s*x = d in drawing mm). The image
    maps onto the drawing by an affine transform with a little shear."""
    rng = random.Random(14006)
    m = (0.0252, 0.0011, -0.0009, 0.0247)   # drawing = M * image + t
    t = (-12.0, -8.5)
    det = m[0] * m[3] - m[1] * m[2]
    inverse = (m[3] / det, -m[1] / det, -m[2] / det, m[0] / det)
    edges = [  # (angle of the edge in degrees, a point on it) in drawing mm
        (0.0, (0.0, 0.0)), (90.0, (40.0, 0.0)), (0.0, (0.0, 25.0)), (90.0, (0.0, 0.0)), (135.0, (40.0, 15.0)),
    ]
    rows = []
    for k in range(30):
        angle, (ex, ey) = edges[k % len(edges)]
        c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
        along = rng.uniform(2.0, 22.0)
        qx, qy = ex + along * c, ey + along * s            # on the edge
        qx += -s * rng.gauss(0.0, 0.01)                    # edge noise across the line
        qy += c * rng.gauss(0.0, 0.01)
        px = inverse[0] * (qx - t[0]) + inverse[1] * (qy - t[1])
        py = inverse[2] * (qx - t[0]) + inverse[3] * (qy - t[1])
        d = c * ey - s * ex
        rows.append((px, py, c, s, d))
    write("point_lines.txt",
          ["Edge points of a part in an image (x y, pixels) matched to the nominal edges of its",
           "drawing (c s d: the line c*y - s*x = d, mm)."], "x y c s d", rows, digits=6)


def bore_cmm():
    """A bore probed on a coordinate measuring machine and exported as X,Y,Z
    with Windows line ends: radius 12.5 mm, a three-lobed form error of
    4 um, probe noise."""
    rng = random.Random(14007)
    cx, cy, r, z = 85.25, 40.125, 12.5, -6.0
    with open(os.path.join(HERE, "bore_cmm.csv"), "w", newline="") as f:
        f.write("X,Y,Z\r\n")
        for i in range(72):
            a = 2 * math.pi * i / 72
            rr = r + 0.004 * math.cos(3 * a + 0.4) + rng.gauss(0.0, 0.0005)
            f.write(f"{cx + rr * math.cos(a):.5f},{cy + rr * math.sin(a):.5f},{z + rng.gauss(0.0, 0.001):.5f}\r\n")


def profile_semicolon():
    """A straightness profile of 200 points from a spreadsheet that writes
    decimal commas and semicolons: a slope, waviness of 10 um, and three
    spikes of 50 to 80 um from chips under the probe."""
    rng = random.Random(14008)
    spikes = {47: 0.05, 118: 0.08, 171: 0.065}
    with open(os.path.join(HERE, "profile_semicolon.csv"), "w") as f:
        f.write("Position [mm];Height [mm]\n")
        for i in range(200):
            x = 2.5 * i
            y = 12.0 + 0.0002 * x + 0.005 * math.sin(x / 60.0) + rng.gauss(0.0, 0.0008) + spikes.get(i, 0.0)
            f.write(f"{x:.1f};{y:.5f}\n".replace(".", ","))


if __name__ == "__main__":
    straightness_profile()
    arc_outliers()
    ellipse_far()
    parabola_profile()
    matched_points()
    point_lines()
    bore_cmm()
    profile_semicolon()
