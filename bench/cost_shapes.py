#!/usr/bin/env python3
"""cost_shapes.py DIR: writes the generated shapes bench/measure_cost runs
beside the benchmark jobs, as OBJ files with UVs: torus.obj (a 96 x 48 quad
torus, a foreground), sphere.obj (a 64 x 32 UV sphere of quads with
triangle caps), panel.obj (a small grid, a background), grid.obj (a
200 x 200 quad grid, a foreground) and cone.obj (a 24-sided cone with its
base, a background)."""
import math
import os
import sys


def write(path, points, uvs, faces, surface):
    with open(path, "w") as out:
        for p in points:
            out.write("v %.6f %.6f %.6f\n" % p)
        for t in uvs:
            out.write("vt %.6f %.6f\n" % t)
        out.write("usemtl %s\n" % surface)
        for face in faces:
            out.write("f " + " ".join("%d/%d" % (v + 1, t + 1) for v, t in face) + "\n")


def wrapped_grid(columns, rows, place):
    """Points and UVs on a (columns + 1) x (rows + 1) lattice; quads between."""
    points, uvs, faces = [], [], []
    for j in range(rows + 1):
        for i in range(columns + 1):
            points.append(place(i / columns, j / rows))
            uvs.append((i / columns, j / rows))
    for j in range(rows):
        for i in range(columns):
            a = j * (columns + 1) + i
            b, c, d = a + 1, a + columns + 2, a + columns + 1
            faces.append([(a, a), (b, b), (c, c), (d, d)])
    return points, uvs, faces


def torus(u, v):
    ring, tube = 1.0, 0.35
    a, b = 2 * math.pi * u, 2 * math.pi * v
    r = ring + tube * math.cos(b)
    return (r * math.cos(a), tube * math.sin(b), r * math.sin(a))


def sphere(u, v):
    a, b = 2 * math.pi * u, math.pi * (v - 0.5)
    return (math.cos(b) * math.cos(a), math.sin(b), math.cos(b) * math.sin(a))


def flat(u, v):
    return (4 * u - 2, 0.0, 4 * v - 2)


def panel(u, v):
    return (0.1 * u - 0.05, 0.02 * math.sin(6 * u), 0.1 * v - 0.05)


def cone(sides):
    points = [(0.05 * math.cos(2 * math.pi * k / sides), 0.0, 0.05 * math.sin(2 * math.pi * k / sides))
              for k in range(sides)] + [(0.0, 0.2, 0.0)]
    uvs = [(k / sides, 0.0) for k in range(sides)] + [(0.5, 1.0)]
    faces = [[(k, k), ((k + 1) % sides, (k + 1) % sides), (sides, sides)] for k in range(sides)]
    faces.append([(k, k) for k in reversed(range(sides))])
    return points, uvs, faces


def main():
    folder = sys.argv[1]
    write(os.path.join(folder, "torus.obj"), *wrapped_grid(96, 48, torus), "Torus")
    write(os.path.join(folder, "sphere.obj"), *wrapped_grid(64, 32, sphere), "Sphere")
    write(os.path.join(folder, "panel.obj"), *wrapped_grid(6, 6, panel), "Panel")
    write(os.path.join(folder, "grid.obj"), *wrapped_grid(200, 200, flat), "Grid")
    write(os.path.join(folder, "cone.obj"), *cone(24), "Cone")


if __name__ == "__main__":
    main()
