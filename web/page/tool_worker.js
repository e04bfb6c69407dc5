// The page's side of the tool's Worker (worker.js): requests run one after another; cancel() ends the
// Worker, failing the run in progress and those waiting with a Cancelled error, and starts a fresh one.

export class Cancelled extends Error {
  constructor() { super("cancelled"); }
}

export class ToolWorker {
  // `url`: the Worker's script. onState(text) hears the Worker's loading ("ready", or why it failed).
  constructor(url, onState) {
    this.url = url;
    this.onState = onState;
    this.nextId = 1;
    this.generation = 0;  // Worker started so far: a run queued for an ended one never starts
    this.start();
  }

  start() {
    ++this.generation;
    this.worker = new Worker(this.url);
    this.runs = new Map();  // id -> { resolve, reject, onMessage, onProgress }
    this.queue = Promise.resolve();
    this.worker.onmessage = ({ data }) => this.heard(data);
    this.worker.onerror = (event) => {
      const error = new Error(event.message || "the tool's Worker failed");
      this.onState(error.message);
      this.failAll(error);
    };
  }

  heard(data) {
    if (data.kind === "ready" || data.kind === "failed") {
      this.onState(data.kind === "ready" ? "ready" : data.text);
      if (data.kind === "failed") this.failAll(new Error(data.text));
      return;
    }
    const run = this.runs.get(data.id);
    if (!run) return;
    if (data.kind === "message") run.onMessage(data.stream, data.text);
    else if (data.kind === "progress") run.onProgress(data.done, data.total);
    else {
      this.runs.delete(data.id);
      if (data.kind === "result") run.resolve({ status: data.status, outputs: data.outputs });
      else run.reject(new Error(data.text));
    }
  }

  failAll(error) {
    for (const run of this.runs.values()) run.reject(error);
    this.runs.clear();
  }

  // One run of the tool: args after the program's name, files [{ name, file }] (File or Blob), as the
  // command line would see them. Resolves to { status, outputs: [{ name, bytes }] } once earlier runs end.
  run(args, files, { onMessage = () => {}, onProgress = () => {} } = {}) {
    const generation = this.generation;
    const turn = this.queue.then(() => new Promise((resolve, reject) => {
      if (generation !== this.generation) throw new Cancelled();
      const id = this.nextId++;
      this.runs.set(id, { resolve, reject, onMessage, onProgress });
      this.worker.postMessage({ id, args, files });
    }));
    this.queue = turn.catch(() => {});
    return turn;
  }

  cancel() {
    this.worker.terminate();
    this.failAll(new Cancelled());
    this.start();
  }
}
