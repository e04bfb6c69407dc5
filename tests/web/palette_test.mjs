// The page's palette (web/page/palette.js) against the tool's pictures' (picture/palette.cpp, through
// palette_colours): the background, the foreground's grey, and the colour of surfaces of many names, in
// ASCII and in UTF-8 beyond it, byte for byte as fully lit polygons show them.
//   node palette_test.mjs PALETTE_COLOURS PALETTE_JS
import { spawnSync } from "node:child_process";
import { pathToFileURL } from "node:url";

const [program, paletteScript] = process.argv.slice(2);
const { colourBytes, kBackground, kForegroundGrey, kPalette, surfacePaletteIndex } =
  await import(pathToFileURL(paletteScript));

const names = ["", "Default", "Ground", "Roof", "Spike", "Deck", "Post", "Öl", "表面", "surface 🌵", "a b\tc"];
for (let i = 0; i < 300; ++i) names.push(`Surface ${i}`, `${String.fromCodePoint(0x100 + i * 7)}${i}`);

const run = spawnSync(program, { input: names.join("\n") + "\n", encoding: "utf8" });
if (run.status !== 0) throw new Error(`${program} ended with exit status ${run.status}: ${run.stderr}`);
const [background, foreground, ...surfaces] = run.stdout.trim().split("\n");
const faults = [];
const expect = (what, tool, page) => {
  if (tool !== page) faults.push(`${what}: the tool's ${tool}, the page's ${page}`);
};
expect("the background", background, `background ${colourBytes(kBackground).join(" ")}`);
expect("the foreground", foreground, `foreground ${colourBytes(kForegroundGrey).join(" ")}`);
names.forEach((name, i) =>
  expect(`surface "${name}"`, surfaces[i], colourBytes(kPalette[surfacePaletteIndex(name)]).join(" ")));
if (faults.length) {
  console.error(faults.join("\n"));
  process.exit(1);
}
console.log(`${names.length} surface names: the page's colours are the tool's`);
