// The web build (web/) under Node against the native tool: on every job both
// run with the same files, and the web build must give the native tool's
// exit status, its standard output and error (the run's time aside) and
// outputs of the same names and bytes.
//   node --no-experimental-fetch web_tool_test.js NATIVE_TOOL WEB_DIR JOBS_FILE
// JOBS_FILE: one job per line, "FOLDER<TAB>ARG<TAB>ARG...": the job's
// inputs are every file beneath FOLDER, named relative to it, and the native
// tool runs in a copy of it.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");

const [nativeTool, webDir, jobsFile] = process.argv.slice(2);
const createQuorvane = require(path.resolve(webDir, "quorvane-web.js"));
const { runTool } = require(path.resolve(webDir, "run_tool.js"));

// What may differ between the two: the run's time, and what the system
// (natively) or the engine (on the web) can give a run.
const comparable = (text) =>
  text.replace(/; [0-9]+\.[0-9]+ s \(the command [0-9]+\.[0-9]+ s\)$/gm, "; (time) s (the command (time) s)")
    .replace(/the system can give [0-9.]+ [KMGT]?B \([^)]*\)/g, "the system can give (figure)");

function filesBeneath(folder, prefix = "") {
  const files = [];
  for (const entry of fs.readdirSync(path.join(folder, prefix), { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const name = prefix ? prefix + "/" + entry.name : entry.name;
    if (entry.isDirectory()) files.push(...filesBeneath(folder, name));
    else files.push({ name, bytes: new Uint8Array(fs.readFileSync(path.join(folder, name))) });
  }
  return files;
}

function runNative(inputs, args) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvane-web-test-"));
  try {
    for (const file of inputs) {
      fs.mkdirSync(path.dirname(path.join(work, file.name)), { recursive: true });
      fs.writeFileSync(path.join(work, file.name), file.bytes);
    }
    const run = spawnSync(nativeTool, args, { cwd: work, maxBuffer: 1 << 30 });
    const given = new Set(inputs.map((file) => file.name));
    const outputs = filesBeneath(work).filter((file) => !given.has(file.name));
    return { status: run.status, stdout: run.stdout.toString(), stderr: run.stderr.toString(), outputs };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function runWeb(quorvane, inputs, args) {
  const text = { stdout: "", stderr: "" };
  const result = runTool(quorvane, { args, files: inputs, onMessage: (stream, piece) => { text[stream] += piece; } });
  return { status: result.status, stdout: text.stdout, stderr: text.stderr, outputs: result.outputs };
}

const sameBytes = (a, b) => a.length === b.length && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// What differs between the two runs of a job, or an empty list.
function differences(native, web) {
  const found = [];
  if (native.status !== web.status) found.push(`exit status ${web.status}, natively ${native.status}`);
  for (const stream of ["stdout", "stderr"])
    if (comparable(native[stream]) !== comparable(web[stream]))
      found.push(`${stream}:\n--- native\n${native[stream]}--- web\n${web[stream]}`);
  const names = (run) => run.outputs.map((file) => file.name).sort().join(", ");
  if (names(native) !== names(web)) found.push(`outputs [${names(web)}], natively [${names(native)}]`);
  for (const output of web.outputs) {
    const twin = native.outputs.find((file) => file.name === output.name);
    if (twin && !sameBytes(twin.bytes, output.bytes))
      found.push(`${output.name}: ${output.bytes.length} bytes differ from the native ${twin.bytes.length}`);
  }
  return found;
}

async function main() {
  const quorvane = await createQuorvane();
  const jobs = fs.readFileSync(jobsFile, "utf8").split("\n").filter((line) => line).map((line) => line.split("\t"));
  let failed = 0;
  const inputsOf = new Map();  // each folder read once
  for (const [folder, ...args] of jobs) {
    if (!inputsOf.has(folder)) inputsOf.set(folder, filesBeneath(folder));
    const inputs = inputsOf.get(folder);
    const native = runNative(inputs, args);
    const web = runWeb(quorvane, inputs, args);
    const found = differences(native, web);
    const job = `${path.basename(folder)}: quorvane ${args.join(" ")}`;
    if (found.length) {
      ++failed;
      console.log(`FAIL ${job} (native status ${native.status})\n  ${found.join("\n  ")}`);
    } else {
      console.log(`same ${job} (status ${web.status}, ${web.outputs.length} outputs)`);
    }
  }
  if (failed) {
    console.log(`${failed} of ${jobs.length} jobs differ between the web build and the native tool`);
    process.exit(1);
  }
  console.log(`the web build ran ${jobs.length} jobs as the native tool did`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
