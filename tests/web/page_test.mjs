// The page as a user meets it, in headless Chromium: served on 127.0.0.1 by a server of the test's own,
// the examples picked, Clone clicked; once the page says "done", its download is the native tool's output
// to the byte, its text shows the tool's summary, at least 5 % of the 3D view's pixels differ from its
// background, and among them are shades of the foreground's grey and of the copies' surface's colour.
//   node page_test.mjs SITE_DIR NATIVE_TOOL MESHGEN EXAMPLES_DIR NPM_DIR CHROMIUM [SCREENSHOT.png]
// SITE_DIR: the web zip's folder, unpacked; NPM_DIR: node_modules holding puppeteer-core. SCREENSHOT: the
// whole page after the first case, written there.
import { spawnSync } from "node:child_process";
import { copyFileSync, createReadStream, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync }
  from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pngPixels } from "./png_pixels.mjs";

const [site, nativeTool, meshgen, examples, npm, chromium, screenshotPath] =
  process.argv.slice(2).map((argument) => resolve(argument));
const puppeteer = createRequire(join(npm, "noop.js"))("puppeteer-core");
// The page's palette (the sources', beside the module type its package.json gives), held to the tool's
// pictures' by PagePalette.
const { colourBytes, kBackground: kBackgroundColour, kForegroundGrey, kPalette, surfacePaletteIndex } =
  await import(new URL("../../web/page/palette.js", import.meta.url));
const kBackground = colourBytes(kBackgroundColour);
const kTimeout = 60_000;

// Each case: the files picked or dropped for each role (as files, or as the folder that holds them), the page's
// choices (the format, and a selection offered from the foreground's groups), the surface of the copies,
// and the native tool's command line on copies of the same files laid out as the page names them.
// With cancelFirst, a large job (MESHGEN's rock on 1,000 targets) is started and cancelled before it; a case
// `refused` ends as the native tool does, with its status and words, and offers no download.
const kCases = [
  { title: "an OBJ pair with its .mtl, as .obj", mode: "pair", fg: { files: ["fg.obj", "fg.mtl"] },
    bg: { files: ["bg.obj"] }, format: "obj", copies: "Spike",
    native: ["apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "fg-quorvane.obj"] },
  { title: "one LWO2 object dropped, its two layers, as .glb", mode: "object",
    fg: { files: ["object.lwo"], drop: true }, format: "glb", copies: "Post",
    native: ["apply", "object.lwo", "--fg-layer", "1", "--bg-layer", "2", "-o", "object-quorvane.glb"] },
  { title: "a foreground dropped as its folder, one group selected, after a cancelled run, as .gltf", mode: "pair",
    cancelFirst: true, fg: { folder: "house", files: ["fg.obj", "fg.mtl"], drop: true }, bg: { files: ["bg.obj"] },
    selection: "group:West", format: "gltf", copies: "Spike",
    native: ["apply", "--fg", "house/fg.obj", "--bg", "bg.obj", "--select", "group:West", "-o", "fg-quorvane.gltf"] },
  { title: "a material library given as the foreground, refused as natively", mode: "pair",
    fg: { files: ["fg.mtl"] }, bg: { files: ["bg.obj"] }, format: "obj", refused: true,
    native: ["apply", "--fg", "fg.mtl", "--bg", "bg.obj", "-o", "fg-quorvane.obj"] },
  { title: "a foreground picked as its folder, as .obj (its mtllib beneath it)", mode: "pair",
    fg: { folder: "house", files: ["fg.obj", "fg.mtl"] }, bg: { files: ["bg.obj"] }, format: "obj", copies: "Spike",
    native: ["apply", "--fg", "house/fg.obj", "--bg", "bg.obj", "-o", "fg-quorvane.obj"] },
];

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };

function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(join(folder, decodeURIComponent(new URL(request.url, "http://x").pathname)));
    const file = path.endsWith(sep) ? join(path, "index.html") : path;
    if (!file.startsWith(folder + sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": kTypes[extname(file)] || "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The case's files laid out in a folder of their own as the page names them; its path.
function layOut(kase, work) {
  const folder = mkdtempSync(join(work, "case-"));
  for (const role of [kase.fg, kase.bg].filter(Boolean)) {
    if (role.folder) mkdirSync(join(folder, role.folder));
    for (const name of role.files) copyFileSync(join(examples, name), join(folder, role.folder || "", name));
  }
  return folder;
}

// The native tool's status, output and text, run in the case's folder.
function nativeRun(kase, folder) {
  const run = spawnSync(nativeTool, kase.native, { cwd: folder, encoding: "utf8" });
  check((run.status !== 0) === Boolean(kase.refused), `the native tool ended with exit status ${run.status}: ` +
    run.stderr);
  const output = kase.native[kase.native.indexOf("-o") + 1];
  const bytes = kase.refused ? null : readFileSync(join(folder, output));
  return { status: run.status, name: output, bytes, text: run.stdout + run.stderr };
}

const untimed = (words) => words.replace(/[0-9.]+ s\b/g, "T s").trim();

const statusOf = (page) => page.$eval("#status", (element) => element.textContent);

// Picks the role's files (or their folder) from `folder`, or drops them onto the role's drop zone.
async function pick(page, role, files, folder) {
  const paths = files.folder ? [join(folder, files.folder)] : files.files.map((name) => join(folder, name));
  if (files.drop) return drop(page, `[data-role="${role}"] .drop`, paths);
  const input = await page.$(`[data-role="${role}"] input[data-pick="${files.folder ? "folder" : "files"}"]`);
  await input.uploadFile(...paths);
}

// Drags `paths` (files or folders) onto the element, as from the system's file manager.
async function drop(page, selector, paths) {
  const box = await (await page.$(selector)).boundingBox();
  const session = await page.createCDPSession();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"])
    await session.send("Input.dispatchDragEvent", { type, ...at, data });
  await session.detach();
}

// A run of the rock on 1,000 targets, cancelled while the command runs; then Clone is ready again (a fresh
// Worker loaded).
async function cancelLargeRun(page, work) {
  const rock = mkdtempSync(join(work, "rock-"));
  spawnSync(meshgen, [rock, "1000"], { stdio: "ignore" });
  await pick(page, "fg", { files: ["targets.obj"] }, rock);
  await pick(page, "bg", { files: ["rock.obj"] }, rock);
  await page.waitForFunction(() => !document.querySelector("#clone").disabled, { timeout: kTimeout });
  await page.click("#clone");
  await page.waitForFunction(() => document.querySelector("#progress").value > 0, { timeout: kTimeout });
  const before = await statusOf(page);
  check(before === "running…", `the page says "${before}" where the large run should still be running`);
  await page.click("#cancel");
  await page.waitForFunction(() => document.querySelector("#status").textContent === "cancelled" &&
    !document.querySelector("#clone").disabled, { timeout: kTimeout });
  check(await page.$eval("#download", (element) => element.hidden), "a cancelled run offers a download");
}

async function waitForFile(path) {
  for (const started = Date.now(); Date.now() - started < kTimeout; await new Promise((r) => setTimeout(r, 100)))
    if (existsSync(path)) return readFileSync(path);
  throw new Error(`no download at ${path}`);
}

// Whether `pixel` is `base` (0 to 1 a channel) lit by some light from 0.25 to 1, as the view shades it.
function shadeOf(pixel, base) {
  const brightest = base.indexOf(Math.max(...base));
  const light = pixel[brightest] / (base[brightest] * 255);
  return light >= 0.24 && light <= 1.01 && base.every((value, c) => Math.abs(pixel[c] - value * light * 255) <= 3);
}

// The shares of the picture's pixels that differ from the background by more than rounding, that are shades
// of the foreground's grey, and shades of the copies' surface's colour.
function shares(png, copiesColour) {
  const { width, height, channels, data } = pngPixels(png);
  const counts = { shown: 0, grey: 0, copies: 0 };
  for (let i = 0; i < width * height * channels; i += channels) {
    const pixel = data.subarray(i, i + 3);
    if (kBackground.some((value, c) => Math.abs(pixel[c] - value) > 3)) ++counts.shown;
    if (shadeOf(pixel, kForegroundGrey)) ++counts.grey;
    if (shadeOf(pixel, copiesColour)) ++counts.copies;
  }
  return Object.fromEntries(Object.entries(counts).map(([what, count]) => [what, count / (width * height)]));
}

async function runCase(browser, base, kase, work) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const downloads = mkdtempSync(join(work, "downloads-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${base}/index.html`);
  await page.waitForFunction(() => document.querySelector("#status").textContent === "ready", { timeout: kTimeout });
  const folder = layOut(kase, work);
  if (kase.cancelFirst) await cancelLargeRun(page, work);
  await page.click(`input[name="mode"][value="${kase.mode}"]`);
  for (const role of ["fg", "bg"]) if (kase[role]) await pick(page, role, kase[role], folder);
  await page.select("#format", kase.format);
  await page.waitForFunction(() => !document.querySelector("#clone").disabled, { timeout: kTimeout });
  if (kase.selection) {  // among the groups and surfaces the tool's info read
    await page.waitForFunction((value) => Array.from(document.querySelector("#selection").options)
      .some((option) => option.value === value), { timeout: kTimeout }, kase.selection);
    await page.select("#selection", kase.selection);
  }
  if (kase.mode === "object")  // the layers read by the tool's info
    await page.waitForFunction(() => document.querySelector('[data-role="bg"] .layer-number').value === "2");
  await page.click("#clone");
  await page.waitForFunction(() => /^(done|failed|cancelled)/.test(document.querySelector("#status").textContent),
    { timeout: kTimeout });
  const status = await statusOf(page);
  const text = await page.$eval("#messages", (element) => element.textContent);
  const native = nativeRun(kase, folder);
  check(untimed(text).endsWith(untimed(native.text)),
    `the page's text:\n${text}\ndoes not end with the native tool's:\n${native.text}`);
  if (kase.refused) {
    check(status === `failed (exit status ${native.status})`, `the page says "${status}" of a refused run`);
    check(await page.$eval("#download", (element) => element.hidden), "a refused run offers a download");
    await page.close();
    return `${kase.title}: exit status ${native.status}, the tool's words`;
  }
  check(status === "done", `the page says "${status}"; its text:\n${text}\npage errors: ${errors.join("; ")}`);

  await page.click("#download");
  const downloaded = await waitForFile(join(downloads, native.name));
  check(downloaded.length === native.bytes.length,
    `${native.name}: ${downloaded.length} bytes downloaded, the native tool writes ${native.bytes.length}`);
  check(downloaded.equals(native.bytes), `${native.name}: the download's bytes differ from the native tool's`);

  const seen = shares(await (await page.$("#canvas")).screenshot(), kPalette[surfacePaletteIndex(kase.copies)]);
  const percent = (share) => `${(share * 100).toFixed(1)} %`;
  check(seen.shown >= 0.05, `the 3D view shows the result on ${percent(seen.shown)} of its pixels, not 5 %`);
  check(seen.grey >= 0.005 && seen.copies >= 0.001, `the 3D view shows the foreground's grey on ` +
    `${percent(seen.grey)} of its pixels and the colour of ${kase.copies} on ${percent(seen.copies)}`);
  if (screenshotPath && kase === kCases[0]) writeFileSync(screenshotPath, await page.screenshot());
  check(errors.length === 0, `the page threw: ${errors.join("; ")}`);
  await page.close();
  return `${kase.title}: ${native.name}, ${downloaded.length} bytes as native; the view ${percent(seen.shown)} ` +
    `(grey ${percent(seen.grey)}, ${kase.copies} ${percent(seen.copies)})`;
}

const work = mkdtempSync(join(tmpdir(), "quorvane-page-"));
const server = await serve(normalize(site));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
});
let failed = false;
try {
  for (const kase of kCases) {
    try {
      console.log(await runCase(browser, `http://127.0.0.1:${server.address().port}`, kase, work));
    } catch (error) {
      failed = true;
      console.error(`FAIL ${kase.title}: ${error.message}`);
    }
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
