// The page as a user meets it, in headless Chromium: served on 127.0.0.1 by a server of the test's own,
// the examples picked, Clone clicked; once the page says "done", its download is the native tool's output
// to the byte, its text shows the tool's summary, and at least 5 % of the 3D view's pixels differ from its
// background.
//   node page_test.mjs SITE_DIR NATIVE_TOOL EXAMPLES_DIR NPM_DIR CHROMIUM [SCREENSHOT.png]
// SITE_DIR: the web zip's folder, unpacked; NPM_DIR: node_modules holding puppeteer-core. SCREENSHOT: the
// whole page after the first case, written there.
import { spawnSync } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, sep } from "node:path";
import { pngPixels } from "./png_pixels.mjs";

const [site, nativeTool, examples, npm, chromium, screenshotPath] = process.argv.slice(2);
const puppeteer = createRequire(join(npm, "noop.js"))("puppeteer-core");
const kBackground = [32, 36, 44];  // the view's and the tool's pictures' background
const kTimeout = 60_000;

// Each case: the files picked for each role, the page's choices, and the native tool's command line
// on copies of the same files in a folder of their own (the page's names are the files' own).
const kCases = [
  { title: "an OBJ pair with its .mtl, as .obj", mode: "pair", fg: ["fg.obj", "fg.mtl"], bg: ["bg.obj"],
    format: "obj", native: ["apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "fg-quorvane.obj"] },
  { title: "one LWO2 object's two layers, as .glb", mode: "object", fg: ["object.lwo"], format: "glb",
    native: ["apply", "object.lwo", "--fg-layer", "1", "--bg-layer", "2", "-o", "object-quorvane.glb"] },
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

// The native tool's output and its text, run on copies of the case's files.
function nativeRun(kase, work) {
  const folder = mkdtempSync(join(work, "native-"));
  for (const name of [...kase.fg, ...(kase.bg || [])]) copyFileSync(join(examples, name), join(folder, name));
  const run = spawnSync(nativeTool, kase.native, { cwd: folder, encoding: "utf8" });
  check(run.status === 0, `the native tool ended with exit status ${run.status}: ${run.stderr}`);
  const output = kase.native[kase.native.indexOf("-o") + 1];
  return { name: output, bytes: readFileSync(join(folder, output)), text: run.stdout + run.stderr };
}

async function waitForFile(path) {
  for (const started = Date.now(); Date.now() - started < kTimeout; await new Promise((r) => setTimeout(r, 100)))
    if (existsSync(path)) return readFileSync(path);
  throw new Error(`no download at ${path}`);
}

// The share of the picture's pixels that differ from the background by more than rounding.
function shownShare(png) {
  const { width, height, channels, data } = pngPixels(png);
  let shown = 0;
  for (let i = 0; i < width * height * channels; i += channels)
    if (kBackground.some((value, c) => Math.abs(data[i + c] - value) > 3)) ++shown;
  return shown / (width * height);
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
  await page.click(`input[name="mode"][value="${kase.mode}"]`);
  for (const role of ["fg", "bg"]) {
    if (!kase[role]) continue;
    const input = await page.$(`[data-role="${role}"] input[data-pick="files"]`);
    await input.uploadFile(...kase[role].map((name) => join(examples, name)));
  }
  await page.select("#format", kase.format);
  await page.waitForFunction(() => !document.querySelector("#clone").disabled, { timeout: kTimeout });
  if (kase.mode === "object")  // the layers read by the tool's info
    await page.waitForFunction(() => document.querySelector('[data-role="bg"] .layer-number').value === "2");
  await page.click("#clone");
  await page.waitForFunction(() => /^(done|failed|cancelled)/.test(document.querySelector("#status").textContent),
    { timeout: kTimeout });
  const status = await page.$eval("#status", (element) => element.textContent);
  const text = await page.$eval("#messages", (element) => element.textContent);
  check(status === "done", `the page says "${status}"; its text:\n${text}\npage errors: ${errors.join("; ")}`);

  const native = nativeRun(kase, work);
  await page.click("#download");
  const downloaded = await waitForFile(join(downloads, native.name));
  check(downloaded.length === native.bytes.length,
    `${native.name}: ${downloaded.length} bytes downloaded, the native tool writes ${native.bytes.length}`);
  check(downloaded.equals(native.bytes), `${native.name}: the download's bytes differ from the native tool's`);
  const untimed = (words) => words.replace(/[0-9.]+ s\b/g, "T s").trim();
  check(untimed(text).endsWith(untimed(native.text)),
    `the page's text:\n${text}\ndoes not end with the native tool's:\n${native.text}`);

  const share = shownShare(await (await page.$("#canvas")).screenshot());
  check(share >= 0.05, `the 3D view shows the result on ${(share * 100).toFixed(1)} % of its pixels, not 5 %`);
  if (screenshotPath && kase === kCases[0]) writeFileSync(screenshotPath, await page.screenshot());
  check(errors.length === 0, `the page threw: ${errors.join("; ")}`);
  await page.close();
  return `${kase.title}: ${native.name}, ${downloaded.length} bytes as native; the view ${(share * 100).toFixed(0)} %`;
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
