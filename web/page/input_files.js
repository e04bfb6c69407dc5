// The files a mesh needs, as the user picks or drops them (files together, or a folder): each with its
// name relative to where it was picked or dropped ("house/fg.obj", "house/tex/a.png"), the name the run
// is handed, so that a mesh finds its files beside it (an OBJ's .mtl, a .gltf's .bin and images).

const kMeshExtensions = /\.(obj|lwo|lwob|lob|gltf|glb)$/i;

// The files of an <input type="file"> (multiple, or a folder's with webkitdirectory).
export function filesOfInput(input) {
  return Array.from(input.files, (file) => ({ name: file.webkitRelativePath || file.name, file }));
}

// The files of a drop, folders walked; a Promise.
export async function filesOfDrop(dataTransfer) {
  const entries = Array.from(dataTransfer.items, (item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
    .filter(Boolean);
  if (entries.length === 0) return Array.from(dataTransfer.files, (file) => ({ name: file.name, file }));
  const found = [];
  for (const entry of entries) await walk(entry, found);
  return found;
}

async function walk(entry, found) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    found.push({ name: entry.fullPath.replace(/^\/+/, ""), file });
    return;
  }
  const reader = entry.createReader();
  for (;;) {  // readEntries gives a folder's entries a batch at a time, until an empty one
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return;
    for (const child of batch) await walk(child, found);
  }
}

// The names among `files` that look like meshes by their extension, in the order given; all of them where
// none does (the tool tells a mesh by its content).
export function meshNames(files) {
  const names = files.map(({ name }) => name);
  const meshes = names.filter((name) => kMeshExtensions.test(name));
  return meshes.length > 0 ? meshes : names;
}

// Both roles' files as one set for a run; a name given twice must be the same file (the same bytes),
// else an Error names it. A Promise.
export async function joinFiles(...sets) {
  const byName = new Map();
  for (const { name, file } of sets.flat()) {
    const known = byName.get(name);
    if (!known) byName.set(name, file);
    else if (known !== file && !(await sameBytes(known, file)))
      throw new Error(`two different files are named ${name}: rename one, or drop them from separate folders`);
  }
  return Array.from(byName, ([name, file]) => ({ name, file }));
}

async function sameBytes(a, b) {
  if (a.size !== b.size) return false;
  const [x, y] = await Promise.all([a.arrayBuffer(), b.arrayBuffer()]).then((all) => all.map((buffer) =>
    new Uint8Array(buffer)));
  return x.every((byte, i) => byte === y[i]);
}
