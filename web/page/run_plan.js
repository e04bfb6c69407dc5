// The tool's command lines the page runs, from what the page's form holds: the user's `apply` (its output
// the download), the same run again for the 3D view, and `info` for the choices of layers and selections.

export const kFormats = ["obj", "lwo", "gltf", "glb"];
export const kViewOutput = "view.obj";

// The download's name: the foreground's (or the object's) file name with -quorvane and the format's extension.
export function outputName(inputName, format) {
  const base = inputName.split("/").pop().replace(/\.[^.]*$/, "") || "result";
  return `${base}-quorvane.${format}`;
}

// choice = { object?: name | fg, bg: names, fgLayer?, bgLayer?: numbers, selection: "all" | "group:NAME" |
//            "surface:NAME" | "poly:0,4-7", format: one of kFormats }
// The arguments of `quorvane apply` for it (after the program's name), its output outputName(...).
export function applyArguments(choice) {
  const args = ["apply"];
  if (choice.object) args.push(choice.object);
  else args.push("--fg", choice.fg, "--bg", choice.bg);
  if (choice.fgLayer) args.push("--fg-layer", String(choice.fgLayer));
  if (choice.bgLayer) args.push("--bg-layer", String(choice.bgLayer));
  if (choice.selection && choice.selection !== "all") args.push("--select", choice.selection);
  args.push("-o", outputName(choice.object || choice.fg, choice.format));
  return args;
}

// The same run with the result as OBJ for the view, quiet, with the run's counts as JSON on stdout.
export function viewArguments(applyArgs) {
  const args = [...applyArgs];
  const output = args.indexOf("-o");
  args.splice(output, 2, "-o", kViewOutput);
  return [...args, "--json", "-q"];
}

// How many of the view's OBJ elements are the foreground's own, from the view run's JSON.
export function foregroundElements(json) {
  return json.result.polygons - json.copied.polygons;
}

export function infoArguments(name) {
  return ["info", "--json", name];
}
