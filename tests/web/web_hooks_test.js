// What the web build's run gives the page besides the tool's own: the
// command's progress as it goes, a shared flag that cancels the run as a
// Ctrl-C does, a module that runs again after either, as if new, and
// standard output as a mesh (-o -) handed out as the output "-", and an
// input with no room in the module's memory told as such.
//   node --no-experimental-fetch web_hooks_test.js WEB_DIR EXAMPLES_DIR
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");

const [webDir, examples] = process.argv.slice(2);
const createQuorvane = require(path.resolve(webDir, "quorvane-web.js"));
const { runTool } = require(path.resolve(webDir, "run_tool.js"));

const files = ["fg.obj", "fg.mtl", "bg.obj"].map((name) => ({
  name,
  bytes: new Uint8Array(fs.readFileSync(path.join(examples, name))),
}));
const args = ["apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.glb"];

function run(quorvane, extra, words = args) {
  const messages = [];
  const result = runTool(quorvane, { args: words, files, onMessage: (stream, text) => messages.push(text), ...extra });
  return { ...result, messages: messages.join("") };
}

async function main() {
  const quorvane = await createQuorvane();
  const plain = run(quorvane, {});
  assert.strictEqual(plain.status, 0, plain.messages);
  assert.deepStrictEqual(plain.outputs.map((output) => output.name), ["out.glb"]);

  // The monitor's steps, in order, up to its total.
  const heard = [];
  const withProgress = run(quorvane, { onProgress: (done, total) => heard.push([done, total]) });
  assert.strictEqual(withProgress.status, 0, withProgress.messages);
  assert.ok(heard.length > 1, `progress heard ${heard.length} times`);
  const total = heard[heard.length - 1][1];
  assert.ok(total > 0, "the monitor's total");
  heard.forEach(([done, of], i) => {
    assert.strictEqual(of, total, `report ${i}: total ${of}, then ${total}`);
    assert.ok(done <= total && (i === 0 || done >= heard[i - 1][0]), `report ${i}: ${done} of ${total}`);
  });
  assert.strictEqual(heard[heard.length - 1][0], total, "the last report is the whole");

  // A flag set before the run: cancelled at the command's first step, nothing handed out.
  const cancel = new Int32Array(new SharedArrayBuffer(4));
  Atomics.store(cancel, 0, 1);
  const cancelled = run(quorvane, { cancel });
  assert.strictEqual(cancelled.status, 130, cancelled.messages);
  assert.deepStrictEqual(cancelled.outputs, []);
  assert.match(cancelled.messages, /cancel/i);

  // And the module runs on as before, to the same bytes; a flag left at 0 changes nothing.
  Atomics.store(cancel, 0, 0);
  const again = run(quorvane, { cancel });
  assert.strictEqual(again.status, 0, again.messages);
  assert.ok(Buffer.compare(Buffer.from(again.outputs[0].bytes), Buffer.from(plain.outputs[0].bytes)) === 0,
            "a later run's bytes are the first run's");
  // Standard output as a mesh is the output named "-", the bytes a file of that format gets.
  const toFile = run(quorvane, {}, ["apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "out.obj"]);
  const toStandardOutput = run(quorvane, {}, ["apply", "--fg", "fg.obj", "--bg", "bg.obj", "-o", "-", "--format", "obj"]);
  assert.strictEqual(toStandardOutput.status, 0, toStandardOutput.messages);
  assert.deepStrictEqual(toStandardOutput.outputs.map((output) => output.name), ["-"]);
  assert.ok(Buffer.compare(Buffer.from(toStandardOutput.outputs[0].bytes), Buffer.from(toFile.outputs[0].bytes)) === 0,
            "-o - gives the bytes of -o out.obj");

  // An input the module's memory has no room for is out of memory, in the tool's words.
  const hugeText = [];
  const hugeRun = runTool(quorvane, {
    args: ["info", "huge.obj"],
    files: [{ name: "huge.obj", bytes: { length: 0xF0000000 } }],  // never copied: no room is made for it
    onMessage: (stream, text) => hugeText.push(text),
  });
  assert.strictEqual(hugeRun.status, 2, hugeText.join(""));
  assert.match(hugeText.join(""), /out of memory while reading huge\.obj/);

  console.log(`the web build's hooks: ${heard.length} progress reports up to ${total}; cancelled with status 130; ran on after`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.stack || error}`);
  process.exit(1);
});
