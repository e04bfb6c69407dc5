// run_tool.js: one run of the tool in the web build (quorvane-web.js), as
// on the command line, its files memory. A plain script: a classic Worker's
// importScripts defines runTool, Node's require returns { runTool }.
//
// runTool(quorvane, request) -> result, where quorvane is the module
// createQuorvane() gave, and
//   request = { args: ["apply", "fg.obj", "bg.obj", "-o", "out.glb", ...],  // argv after the program name
//               files: [{ name: "fg.obj", bytes: Uint8Array }, ...],       // relative names, '/' between folders
//               onMessage(stream /* "stdout" | "stderr" */, text),        // the tool's text as it prints it
//               onProgress(done, total),                                  // the command's progress, as it goes
//               cancel: Int32Array }   // optional, over a SharedArrayBuffer: the run stops once [0] is not 0
//   result  = { status /* the tool's exit status, as native */, outputs: [{ name, bytes: Uint8Array }] }
// Standard output as a mesh (-o -) is the output named "-". A module may
// run the tool again and again, one run after another.
(function (scope) {
  "use strict";

  // The module's memory, looked up anew each time: growing it replaces the buffer.
  function heap(quorvane) { return quorvane.HEAPU8; }

  // A NUL-terminated UTF-8 copy of `text` in the module's memory (free it).
  function cString(quorvane, text) {
    const bytes = new TextEncoder().encode(text);
    const at = quorvane._malloc(bytes.length + 1) >>> 0;
    if (at === 0) throw new Error("quorvane: out of memory for the argument \"" + text + "\"");
    heap(quorvane).set(bytes, at);
    heap(quorvane)[at + bytes.length] = 0;
    return at;
  }

  function handInFiles(quorvane, files) {
    for (const file of files || []) {
      const name = cString(quorvane, file.name);
      const at = quorvane._quorvane_input(name, file.bytes.length) >>> 0;
      quorvane._free(name);
      if (at !== 0) heap(quorvane).set(file.bytes, at);  // else the run says it had no room for it
    }
  }

  // The arguments as an array of char * in the module's memory; free() frees it all.
  function argumentVector(quorvane, args) {
    const words = args.map((word) => cString(quorvane, word));
    const vector = quorvane._malloc(4 * Math.max(words.length, 1)) >>> 0;
    words.forEach((word, i) => { new DataView(heap(quorvane).buffer).setUint32(vector + 4 * i, word, true); });
    return { vector, count: words.length, free() { words.concat([vector]).forEach((at) => quorvane._free(at)); } };
  }

  // Output `index`'s pieces joined into one array, outside the module's memory.
  function outputBytes(quorvane, index) {
    const pieces = [];
    for (let piece = 0; piece < (quorvane._quorvane_output_pieces(index) >>> 0); ++piece) {
      const at = quorvane._quorvane_output_piece(index, piece) >>> 0;
      pieces.push([at, quorvane._quorvane_output_piece_size(index, piece) >>> 0]);
    }
    const bytes = new Uint8Array(pieces.reduce((sum, [, size]) => sum + size, 0));
    let filled = 0;
    for (const [at, size] of pieces) {
      bytes.set(heap(quorvane).subarray(at, at + size), filled);
      filled += size;
    }
    return bytes;
  }

  function takeOutputs(quorvane) {
    const outputs = [];
    const count = quorvane._quorvane_output_count() >>> 0;
    for (let i = 0; i < count; ++i) {
      const name = quorvane._quorvane_output_name(i) >>> 0;
      const end = heap(quorvane).indexOf(0, name);
      outputs.push({ name: new TextDecoder().decode(heap(quorvane).subarray(name, end)), bytes: outputBytes(quorvane, i) });
    }
    return outputs;
  }

  function runTool(quorvane, request) {
    const streams = ["stdout", "stderr"];
    const decoders = [new TextDecoder(), new TextDecoder()];  // a character may come in two writes
    const tell = (stream, text) => { if (text && request.onMessage) request.onMessage(streams[stream], text); };
    quorvane.quorvaneText = (stream, bytes) => tell(stream, decoders[stream].decode(bytes, { stream: true }));
    quorvane.quorvaneProgress = (done, total) => request.onProgress(done, total);
    quorvane.quorvaneCancelled = () => Atomics.load(request.cancel, 0) !== 0;
    quorvane._quorvane_clear();
    let args = null;
    try {
      handInFiles(quorvane, request.files);
      args = argumentVector(quorvane, request.args || []);
      const status = quorvane._quorvane_run(args.count, args.vector, request.onProgress ? 1 : 0, request.cancel ? 1 : 0);
      decoders.forEach((decoder, stream) => tell(stream, decoder.decode()));
      return { status, outputs: takeOutputs(quorvane) };
    } finally {
      if (args) args.free();
      quorvane._quorvane_clear();  // the inputs' and outputs' memory given back for the next run
    }
  }

  if (typeof module !== "undefined" && module.exports) module.exports = { runTool };
  else scope.runTool = runTool;
})(typeof self !== "undefined" ? self : this);
