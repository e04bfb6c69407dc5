// One job of the web build under Node, timed from the files handed in to
// the outputs taken out (what a page waits for), the module made once before.
//   node --no-experimental-fetch bench/web_job.js WEB_DIR FOLDER ARG...
// Prints "SECONDS STATUS OUTPUT_BYTES PEAK_MEMORY_BYTES" and the tool's last line on standard error.
"use strict";
const fs = require("fs");
const path = require("path");

const [webDir, folder, ...args] = process.argv.slice(2);
const createQuorvane = require(path.resolve(webDir, "quorvane-web.js"));
const { runTool } = require(path.resolve(webDir, "run_tool.js"));

(async () => {
  const quorvane = await createQuorvane();
  const files = fs.readdirSync(folder).filter((name) => !name.startsWith("out."))
    .map((name) => ({ name, bytes: new Uint8Array(fs.readFileSync(path.join(folder, name))) }));
  let text = "";
  const started = process.hrtime.bigint();
  const result = runTool(quorvane, { args, files, onMessage: (stream, piece) => { text += piece; } });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const bytes = result.outputs.reduce((sum, output) => sum + output.bytes.length, 0);
  console.log(`${seconds.toFixed(3)} ${result.status} ${bytes} ${quorvane.HEAPU8.length}`);
  process.stderr.write(text.trimEnd().split("\n").pop() + "\n");
})();
