// The 3D view's mesh, read from the tool's OBJ of the result: its faces as triangles (fans from each
// face's first corner) in three.js's frame (the tool's OBJ holds LightWave's: Z inverted, winding reversed),
// each corner tinted 0 for the foreground's own polygons (the file's first elements) or 1 + the palette
// index of its face's surface for the copies. Read straight from the bytes, without a string of the file.
import { surfacePaletteIndex } from "./palette.js";

const kNewline = 10, kReturn = 13, kSpace = 32, kTab = 9, kMinus = 45, kPlus = 43, kDot = 46;
const kUtf8 = new TextDecoder();

const isDigit = (byte) => byte >= 48 && byte <= 57;
const isBlank = (byte) => byte === kSpace || byte === kTab || byte === kReturn;

// The line kind of the line at `at`: its first word, when it is one the view reads.
function kindOf(bytes, at, end) {
  const next = at + 1 < end ? bytes[at + 1] : kSpace;
  const first = bytes[at];
  if (!isBlank(next)) {
    const word = kUtf8.decode(bytes.subarray(at, Math.min(end, at + 7)));
    return word === "usemtl " ? "usemtl" : "";
  }
  return first === 118 ? "v" : first === 102 ? "f" : first === 108 || first === 112 ? "element" : "";
}

const kPowers = Array.from({ length: 23 }, (_, i) => 10 ** i);  // exact in doubles

// The decimal number at `cursor.at` (skipping blanks before it), moving the cursor past it; NaN where there
// is none. Digits past the 16th or so are dropped and the scaling is not correctly rounded: the view needs
// the shape, not the last bit of each number.
function readNumber(bytes, cursor, end) {
  let at = cursor.at;
  while (at < end && isBlank(bytes[at])) ++at;
  let sign = 1, significand = 0, exponent = 0, any = false;
  if (bytes[at] === kMinus || bytes[at] === kPlus) sign = bytes[at++] === kMinus ? -1 : 1;
  for (let fraction = false; at < end; ++at) {
    const byte = bytes[at];
    if (byte === kDot && !fraction) {
      fraction = true;
      continue;
    }
    if (!isDigit(byte)) break;
    any = true;
    if (significand < 1e15) {
      significand = significand * 10 + (byte - 48);
      if (fraction) --exponent;
    } else if (!fraction) {
      ++exponent;
    }
  }
  if (at < end && (bytes[at] === 101 || bytes[at] === 69)) {  // e, E
    const power = { at: at + 1 };
    const value = readInteger(bytes, power, end);
    if (!Number.isNaN(value)) exponent += value, at = power.at;
  }
  cursor.at = at;
  if (!any || (at < end && !isBlank(bytes[at]))) return slowNumber(bytes, cursor, end);
  return sign * scaled(significand, exponent);
}

function readInteger(bytes, cursor, end) {
  let at = cursor.at, sign = 1, value = 0;
  if (bytes[at] === kMinus || bytes[at] === kPlus) sign = bytes[at++] === kMinus ? -1 : 1;
  const start = at;
  while (at < end && isDigit(bytes[at])) value = value * 10 + (bytes[at++] - 48);
  cursor.at = at;
  return at === start ? NaN : sign * value;
}

function scaled(significand, exponent) {
  if (significand === 0) return 0;
  if (exponent >= 0) return exponent < kPowers.length ? significand * kPowers[exponent] : significand * 10 ** exponent;
  return -exponent < kPowers.length ? significand / kPowers[-exponent] : significand / 10 ** -exponent;
}

// What the fast reading does not take (nan, inf, a stray character): the word as JavaScript reads it.
function slowNumber(bytes, cursor, end) {
  let start = cursor.at;
  while (start > 0 && !isBlank(bytes[start - 1])) --start;
  let at = cursor.at;
  while (at < end && !isBlank(bytes[at])) ++at;
  cursor.at = at;
  return Number(kUtf8.decode(bytes.subarray(start, at)));
}

// The point each corner names on a face line (from `at`, past its "f"): 0-based, relative indexes resolved.
function facePoints(bytes, at, end, pointCount, into) {
  into.length = 0;
  while (at < end) {
    while (at < end && isBlank(bytes[at])) ++at;
    if (at >= end) break;
    let sign = 1, value = 0;
    if (bytes[at] === kMinus || bytes[at] === kPlus) sign = bytes[at++] === kMinus ? -1 : 1;
    while (at < end && isDigit(bytes[at])) value = value * 10 + (bytes[at++] - 48);
    into.push(sign < 0 ? pointCount - value : value - 1);
    while (at < end && !isBlank(bytes[at])) ++at;  // the corner's /UV/normal
  }
  return into;
}

// Calls visit(kind, at, end) for each line the view reads.
function eachLine(bytes, visit) {
  for (let at = 0; at < bytes.length;) {
    let end = bytes.indexOf(kNewline, at);
    if (end < 0) end = bytes.length;
    if (end > at) {
      const kind = kindOf(bytes, at, end);
      if (kind) visit(kind, at, end);
    }
    at = end + 1;
  }
}

// The counts the arrays are made for: points and triangles.
function countOf(bytes) {
  let points = 0, triangles = 0;
  const corners = [];
  eachLine(bytes, (kind, at, end) => {
    if (kind === "v") ++points;
    else if (kind === "f") triangles += Math.max(0, facePoints(bytes, at + 1, end, 0, corners).length - 2);
  });
  return { points, triangles };
}

// { positions: Float32Array (x, y, z of each triangle's corners), tints: Uint8Array (per corner),
//   triangles, min, max } of the OBJ text in `bytes`; its first `foregroundElements` elements (f, l, p) are
// the foreground's own. A face naming a point the file does not have is an Error.
export function meshOfObj(bytes, foregroundElements) {
  const { points: pointCount, triangles } = countOf(bytes);
  const points = new Float64Array(pointCount * 3);
  const positions = new Float32Array(triangles * 9);
  const tints = new Uint8Array(triangles * 3);
  const tintOfSurface = new Map();
  let surfaceTint = 1 + surfacePaletteIndex("Default");  // an OBJ's surface before its first usemtl
  let point = 0, element = 0, corner = 0;
  const cursor = { at: 0 }, corners = [];
  const put = (index) => {
    if (!(index >= 0 && index < point)) throw new Error(`a face names point ${index + 1}, which is not there`);
    positions[corner * 3] = points[index * 3];
    positions[corner * 3 + 1] = points[index * 3 + 1];
    positions[corner * 3 + 2] = -points[index * 3 + 2];
    tints[corner++] = element < foregroundElements ? 0 : surfaceTint;
  };
  eachLine(bytes, (kind, at, end) => {
    if (kind === "v") {
      cursor.at = at + 1;
      for (let axis = 0; axis < 3; ++axis) points[point * 3 + axis] = readNumber(bytes, cursor, end);
      ++point;
    } else if (kind === "usemtl") {
      const name = kUtf8.decode(bytes.subarray(at + 7, bytes[end - 1] === kReturn ? end - 1 : end));
      if (!tintOfSurface.has(name)) tintOfSurface.set(name, 1 + surfacePaletteIndex(name));
      surfaceTint = tintOfSurface.get(name);
    } else if (kind === "f") {
      facePoints(bytes, at + 1, end, point, corners);
      for (let k = 1; k + 1 < corners.length; ++k) put(corners[0]), put(corners[k + 1]), put(corners[k]);
      ++element;
    } else {
      ++element;
    }
  });
  return { positions, tints, triangles, ...boundsOf(positions) };
}

function boundsOf(positions) {
  const min = [Infinity, Infinity, Infinity], max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < positions.length; i += 3) {
    for (let axis = 0; axis < 3; ++axis) {
      const value = positions[i + axis];
      if (value < min[axis]) min[axis] = value;
      if (value > max[axis]) max[axis] = value;
    }
  }
  return { min, max };
}
