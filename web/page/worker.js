// The tool's Worker: loads the web build once (quorvane-web.js, run_tool.js), then runs one request at a
// time as the command line would, posting the tool's text and progress as they come and its result last.
// The page ends it (terminate) to cancel a run, and starts a fresh one.
/* global importScripts, createQuorvane, runTool */
importScripts("quorvane-web.js", "run_tool.js");

const kProgressInterval = 50;  // ms between two progress posts: the page redraws no faster
const loading = createQuorvane();
loading.then(
  () => postMessage({ kind: "ready" }),
  (error) => postMessage({ kind: "failed", text: `the tool could not be loaded: ${error && error.message || error}` }),
);

// A progress hook that posts at most one report per interval, and always the last.
function progressPoster(id) {
  let last = 0;
  return (done, total) => {
    const now = Date.now();
    if (done < total && now - last < kProgressInterval) return;
    last = now;
    postMessage({ kind: "progress", id, done: Number(done), total: Number(total) });
  };
}

// Output bytes the page can own: moved when they have a buffer of their own, else copied out.
function ownBytes(bytes) {
  return bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice();
}

// request = { id, args, files: [{ name, file }] }
onmessage = async ({ data: { id, args, files } }) => {
  try {
    const module = await loading;
    const inputs = await Promise.all(files.map(async ({ name, file }) => ({
      name, bytes: new Uint8Array(await file.arrayBuffer()),
    })));
    const result = await runTool(module, {
      args,
      files: inputs,
      onMessage: (stream, text) => postMessage({ kind: "message", id, stream, text }),
      onProgress: progressPoster(id),
    });
    const outputs = result.outputs.map(({ name, bytes }) => ({ name, bytes: ownBytes(bytes) }));
    postMessage({ kind: "result", id, status: result.status, outputs }, outputs.map(({ bytes }) => bytes.buffer));
  } catch (error) {
    postMessage({ kind: "error", id, text: String(error && error.message || error) });
  }
};
