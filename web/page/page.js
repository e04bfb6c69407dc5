// The page: the meshes picked or dropped for each role (or one LWO2 object), the selection and the result's
// format; Clone runs the tool in its Worker, shows its text and progress as they come, offers the result
// for download and draws it in 3D; Cancel ends the Worker and starts a fresh one.
import { filesOfDrop, filesOfInput, joinFiles, meshNames } from "./input_files.js";
import { meshOfObj } from "./obj_mesh.js";
import { MeshView } from "./mesh_view.js";
import { applyArguments, foregroundElements, infoArguments, kViewOutput, viewArguments } from "./run_plan.js";
import { Cancelled, ToolWorker } from "./tool_worker.js";

const $ = (selector, within = document) => within.querySelector(selector);
const roles = {
  fg: { element: $('[data-role="fg"]'), files: [], layers: [] },
  bg: { element: $('[data-role="bg"]'), files: [], layers: [] },
};
const view = new MeshView($("#canvas"));
let toolReady = false, running = false, download = null;
const kLoading = "loading the tool…";
// The Worker's loading: "ready" replaces only the loading notice (a cancelled run's status stays).
const tool = new ToolWorker(new URL("worker.js", import.meta.url), (state) => {
  toolReady = state === "ready";
  if (!toolReady) setStatus(state);
  else if ($("#status").textContent === kLoading) setStatus("ready");
  refreshButtons();
});

const mode = () => $('input[name="mode"]:checked').value;
const meshOf = (role) => $(".mesh", role.element).value;
const layerOf = (role) => Number($(".layer-number", role.element).value) || 0;
const inputsChosen = () => mode() === "object" ? Boolean(meshOf(roles.fg)) : Boolean(meshOf(roles.fg) &&
  meshOf(roles.bg));

function setStatus(text) {
  $("#status").textContent = text;
}

function refreshButtons() {
  $("#clone").disabled = running || !toolReady || !inputsChosen();
  $("#cancel").disabled = !running;
}

// The tool's text as it prints it: stdout plain, stderr (its warnings and errors) marked.
function showText(stream, text) {
  const messages = $("#messages");
  let last = messages.lastElementChild;
  if (!last || last.className !== stream) last = messages.appendChild(Object.assign(document.createElement("span"),
    { className: stream }));
  last.textContent += text;
  messages.scrollTop = messages.scrollHeight;
}

function showProgress(done, total) {
  const bar = $("#progress");
  bar.max = Math.max(total, 1);
  bar.value = Math.min(done, bar.max);
}

// A role's files, as picked or dropped: its mesh choices, then what the tool's info says of the chosen one.
function takeFiles(role, files) {
  role.files = files;
  const select = $(".mesh", role.element);
  select.replaceChildren(...meshNames(files).map((name) => new Option(name, name)));
  $(".mesh-choice", role.element).hidden = select.options.length === 0;
  $(".names", role.element).textContent = files.map(({ name }) => name).join(", ");
  readLayers(role);
}

// Fills the role's layer choice (and, for the foreground, the selection's) from `quorvane info --json`.
async function readLayers(role) {
  role.layers = [];
  refreshChoices();
  const mesh = meshOf(role);
  if (!mesh) return;
  let stdout = "";
  try {
    const result = await tool.run(infoArguments(mesh), role.files, {
      onMessage: (stream, text) => (stream === "stdout" ? (stdout += text) : showText(stream, text)),
    });
    if (meshOf(role) !== mesh) return;  // another mesh was chosen meanwhile: its reading fills the choices
    if (result.status === 0) role.layers = JSON.parse(stdout).files[0].layers;
  } catch (error) {
    if (!(error instanceof Cancelled)) showText("stderr", `${mesh}: ${error.message}\n`);
  }
  refreshChoices();
}

function layerOptions(layers) {
  return layers.map((layer) => new Option(`${layer.number}${layer.name ? ` ${layer.name}` : ""}`, layer.number));
}

// The layer choices and the selection's groups and surfaces, as the mode and the files read allow.
function refreshChoices() {
  const object = mode() === "object";
  roles.bg.element.classList.toggle("from-object", object);
  $("h2", roles.fg.element).firstChild.textContent = object ? "Object " : "Foreground ";
  const bgLayers = object ? roles.fg.layers : roles.bg.layers;
  for (const [role, layers, index] of [[roles.fg, roles.fg.layers, 0], [roles.bg, bgLayers, object ? 1 : 0]]) {
    const select = $(".layer-number", role.element);
    if (select.layers !== layers || select.index !== index) {  // a choice made stays until its layers change
      Object.assign(select, { layers, index });
      select.replaceChildren(...layerOptions(layers));
      select.selectedIndex = Math.min(index, layers.length - 1);
    }
    $(".layer", role.element).hidden = layers.length < (object ? 1 : 2);
  }
  refreshSelection();
  refreshButtons();
}

function refreshSelection() {
  const layer = roles.fg.layers.find(({ number }) => number === layerOf(roles.fg)) || roles.fg.layers[0];
  const select = $("#selection");
  const choices = [new Option("all polygons", "all")];
  for (const { name } of layer ? layer.groups : []) choices.push(new Option(`group ${name}`, `group:${name}`));
  for (const { name } of layer ? layer.surfaces : []) choices.push(new Option(`surface ${name}`, `surface:${name}`));
  const chosen = select.value;
  select.replaceChildren(...choices);
  if (choices.some(({ value }) => value === chosen)) select.value = chosen;
}

function choice() {
  const object = mode() === "object";
  return {
    object: object ? meshOf(roles.fg) : undefined,
    fg: object ? undefined : meshOf(roles.fg),
    bg: object ? undefined : meshOf(roles.bg),
    fgLayer: $(".layer", roles.fg.element).hidden ? 0 : layerOf(roles.fg),
    bgLayer: $(".layer", roles.bg.element).hidden ? 0 : layerOf(roles.bg),
    selection: $("#selection").value,
    format: $("#format").value,
  };
}

function offerDownload(output) {
  if (download) URL.revokeObjectURL(download);
  download = URL.createObjectURL(new Blob([output.bytes]));
  Object.assign($("#download"), { href: download, download: output.name, hidden: false,
    textContent: `Download ${output.name} (${output.bytes.length.toLocaleString("en")} bytes)` });
}

// How many polygons the foreground layer of the run holds, as the tool's info read them; null if unknown.
function foregroundPolygons(choice) {
  const layers = roles.fg.layers;
  const layer = choice.fgLayer ? layers.find(({ number }) => number === choice.fgLayer) : layers[0];
  return layer ? layer.polygons : null;
}

// The result drawn in the view: an OBJ result as it is (its first elements the foreground's own polygons),
// else the same run again with its result as OBJ and its counts as JSON.
async function drawResult(args, files, output, foreground) {
  if (output.name.endsWith(".obj") && foreground !== null) {
    view.show(meshOfObj(output.bytes, foreground));
    return;
  }
  const text = { stdout: "", stderr: "" };
  const result = await tool.run(viewArguments(args), files, {
    onMessage: (stream, words) => { text[stream] += words; },
    onProgress: showProgress,
  });
  const obj = result.outputs.find(({ name }) => name === kViewOutput);
  if (result.status !== 0 || !obj)
    throw new Error(text.stderr.trim() || `the view's run ended with exit status ${result.status}`);
  view.show(meshOfObj(obj.bytes, foregroundElements(JSON.parse(text.stdout))));
}

async function clone(event) {
  event.preventDefault();
  running = true;
  refreshButtons();
  $("#messages").replaceChildren();
  $("#download").hidden = true;
  view.clear();
  showProgress(0, 1);
  setStatus("running…");
  try {
    const files = await joinFiles(roles.fg.files, mode() === "object" ? [] : roles.bg.files);
    const chosen = choice();
    const args = applyArguments(chosen);
    showText("command", `quorvane ${args.join(" ")}\n`);
    const result = await tool.run(args, files, { onMessage: showText, onProgress: showProgress });
    const output = result.outputs.find(({ name }) => name === args[args.indexOf("-o") + 1]);
    if (result.status !== 0 || !output) {
      setStatus(`failed (exit status ${result.status})`);
      return;
    }
    offerDownload(output);
    setStatus("drawing the result…");
    try {
      await drawResult(args, files, output, foregroundPolygons(chosen));
      showProgress(1, 1);
      setStatus("done");
    } catch (error) {
      if (error instanceof Cancelled) throw error;
      setStatus(`done, without the 3D view: ${error.message}`);
    }
  } catch (error) {
    setStatus(error instanceof Cancelled ? "cancelled" : `failed: ${error.message}`);
  } finally {
    running = false;
    refreshButtons();
  }
}

// The run's promise fails with Cancelled, and clone() says so; Clone waits for the fresh Worker.
function cancel() {
  toolReady = false;
  tool.cancel();
}

for (const role of Object.values(roles)) {
  const drop = $(".drop", role.element);
  for (const input of role.element.querySelectorAll("input[type=file]"))
    input.addEventListener("change", () => takeFiles(role, filesOfInput(input)));
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", async (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    takeFiles(role, await filesOfDrop(event.dataTransfer));
  });
  $(".mesh", role.element).addEventListener("change", () => readLayers(role));
  $(".layer-number", role.element).addEventListener("change", refreshSelection);
}
for (const radio of document.querySelectorAll('input[name="mode"]')) radio.addEventListener("change", refreshChoices);
$("#job").addEventListener("submit", clone);
$("#cancel").addEventListener("click", cancel);
refreshChoices();
