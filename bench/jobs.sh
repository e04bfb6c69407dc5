# bench/jobs.sh: the benchmark jobs' meshes, written by awk alone so that every
# binary compared reads the same files. Sourced by bench/compare and by the
# floor's byte test; the rock and its targets come from quorvane-meshgen.
# A side × side grid of quads facing +Y.
write_grid() {  # SIDE FILE
  awk -v n="$1" 'BEGIN {
    for (z = 0; z <= n; z++) for (x = 0; x <= n; x++) printf "v %d 0 %d\n", x, z
    for (z = 0; z < n; z++) for (x = 0; x < n; x++) {
      a = z * (n + 1) + x + 1
      printf "f %d %d %d %d\n", a, a + n + 1, a + n + 2, a + 1
    }
  }' > "$2"
}

# A unit cube, outward faces. Seams: each face has its own tile of a 3 × 2
# atlas, the tiles apart (24 distinct vt), so every point holds a different
# UV on each of its three faces.
# Without: one UV per point (8 vt).
write_cube() {  # seams|plain FILE
  awk -v seams="$1" 'BEGIN {
    for (i = 0; i < 8; i++)
      printf "v %s %s %s\n", (i % 2 ? 0.5 : -0.5), (int(i / 2) % 2 ? 0.5 : -0.5), (int(i / 4) ? 0.5 : -0.5)
    split("0 2 3 1  4 5 7 6  0 1 5 4  2 6 7 3  0 4 6 2  1 3 7 5", corner, " ")
    split("0 1 1 0", cu, " "); split("0 0 1 1", cv, " ")
    if (seams == "seams") {
      for (f = 0; f < 6; f++) for (c = 1; c <= 4; c++)
        printf "vt %.6g %.6g\n", (f % 3 + 0.1 + 0.8 * cu[c]) / 3, (int(f / 3) + 0.1 + 0.8 * cv[c]) / 2
    } else {
      for (i = 0; i < 8; i++) printf "vt %.6g %.6g\n", (i % 2) * 0.5 + (int(i / 2) % 2) * 0.25, int(i / 4)
    }
    for (f = 0; f < 6; f++) {
      line = "f"
      for (c = 1; c <= 4; c++) {
        v = corner[f * 4 + c] + 1
        line = line " " v "/" (seams == "seams" ? f * 4 + c : v)
      }
      print line
    }
  }' > "$2"
}

# A torus of rings × segments points (5,000 by default) and as many quads,
# with a UV per point: a background much larger than the rock.
write_torus() {  # RINGS SEGMENTS FILE
  awk -v nr="$1" -v ns="$2" 'BEGIN {
    pi = 3.14159265358979
    for (r = 0; r < nr; r++) for (s = 0; s < ns; s++) {
      a = 2 * pi * r / nr; b = 2 * pi * s / ns
      printf "v %.9g %.9g %.9g\n", (0.5 + 0.2 * cos(b)) * cos(a), 0.2 * sin(b), (0.5 + 0.2 * cos(b)) * sin(a)
      printf "vt %.6g %.6g\n", r / nr, s / ns
    }
    for (r = 0; r < nr; r++) for (s = 0; s < ns; s++) {
      p = r * ns + s + 1; q = r * ns + (s + 1) % ns + 1
      p2 = ((r + 1) % nr) * ns + s + 1; q2 = ((r + 1) % nr) * ns + (s + 1) % ns + 1
      printf "f %d/%d %d/%d %d/%d %d/%d\n", p, p, q, q, q2, q2, p2, p2
    }
  }' > "$3"
}
