// The 3D view's reading of the tool's OBJ (web/page/obj_mesh.js), on small files: corners with UVs and
// normals, relative indexes, CRLF lines, points and lines counted among the foreground's elements, the
// surface before any usemtl, numbers in every form the writer gives them, and a face naming a point that
// is not there.
//   node obj_mesh_test.mjs OBJ_MESH_JS PALETTE_JS
import { pathToFileURL } from "node:url";

const [meshScript, paletteScript] = process.argv.slice(2);
const { meshOfObj } = await import(pathToFileURL(meshScript));
const { surfacePaletteIndex } = await import(pathToFileURL(paletteScript));
const tint = (surface) => 1 + surfacePaletteIndex(surface);
const square = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n";

// Each case: the OBJ, the foreground's elements, and the triangles expected: their corners' points
// (in three.js's frame) and tints, or the error expected.
const kCases = [
  { title: "a quad with UVs and normals: two triangles, Z inverted, winding reversed",
    obj: `${square}vt 0 0\nvn 0 1 0\nusemtl Roof\nf 1/1/1 2/1/1 3/1/1 4//1\n`, foreground: 0,
    triangles: [[[0, 0, 0], [1, 0, -1], [1, 0, 0]], [[0, 0, 0], [0, 0, -1], [1, 0, -1]]], tints: [tint("Roof")] },
  { title: "relative indexes, CRLF lines, the foreground's face grey",
    obj: `${square.replaceAll("\n", "\r\n")}usemtl Roof\r\nf -4 -3 -2\r\nusemtl Spike\r\nf -4 -2 -1\r\n`,
    foreground: 1, triangles: [[[0, 0, 0], [1, 0, -1], [1, 0, 0]], [[0, 0, 0], [0, 0, -1], [1, 0, -1]]],
    tints: [0, tint("Spike")] },
  { title: "a point and a line are elements of the foreground, and no triangles",
    obj: `${square}p 1\nl 1 2\nf 1 2 3\n`, foreground: 2, triangles: [[[0, 0, 0], [1, 0, -1], [1, 0, 0]]],
    tints: [tint("Default")] },
  { title: "numbers with exponents, signs and no integer part, as float32",
    obj: "v 1e-05 -2.5E+3 .5\nv +7 0.1234567890123456789 -0\nv 12345678901234567890 3.4028234663852886e+38 1\n" +
      "f 1 2 3\n", foreground: 1,
    triangles: [[[1e-05, -2500, -0.5], [12345678901234567890, 3.4028234663852886e+38, -1],
      [7, 0.1234567890123456789, 0]]],
    tints: [0] },
  { title: "a face naming a point the file does not have", obj: `${square}f 1 2 5\n`, foreground: 0,
    error: /point 5/ },
];

const faults = [];
for (const kase of kCases) {
  let mesh;
  try {
    mesh = meshOfObj(new TextEncoder().encode(kase.obj), kase.foreground);
  } catch (error) {
    if (!kase.error || !kase.error.test(error.message)) faults.push(`${kase.title}: ${error.message}`);
    continue;
  }
  if (kase.error) {
    faults.push(`${kase.title}: read without an error`);
    continue;
  }
  const corners = kase.triangles.flat().map((corner) => corner.map(Math.fround));
  const positions = Array.from(mesh.positions, (value) => value + 0);  // -0 as 0
  const tints = kase.triangles.flatMap((_, i) => Array(3).fill(kase.tints[Math.min(i, kase.tints.length - 1)]));
  if (mesh.triangles !== kase.triangles.length) faults.push(`${kase.title}: ${mesh.triangles} triangles`);
  if (JSON.stringify(positions) !== JSON.stringify(corners.flat()))
    faults.push(`${kase.title}: corners ${JSON.stringify(positions)}, not ${JSON.stringify(corners.flat())}`);
  if (JSON.stringify(Array.from(mesh.tints)) !== JSON.stringify(tints))
    faults.push(`${kase.title}: tints ${Array.from(mesh.tints)}, not ${tints}`);
}
if (faults.length) {
  console.error(faults.join("\n"));
  process.exit(1);
}
console.log(`${kCases.length} OBJ files read as the view reads them`);
