// The colours of the 3D view, those of the tool's pictures (picture/palette.cpp): the background, the
// foreground's own polygons, and a colour per surface of the copies (FNV-1a of the name's UTF-8 bytes picks
// one of eight), each channel from 0 to 1 before shading, in single precision as the tool holds them.

const single = (colour) => colour.map(Math.fround);

export const kBackground = [32 / 255, 36 / 255, 44 / 255];
export const kForegroundGrey = single([0.62, 0.62, 0.62]);
export const kPalette = [
  [0.90, 0.45, 0.20], [0.25, 0.65, 0.90], [0.45, 0.80, 0.35], [0.90, 0.75, 0.20],
  [0.75, 0.40, 0.85], [0.90, 0.35, 0.45], [0.30, 0.80, 0.75], [0.60, 0.55, 0.95],
].map(single);

const kUtf8 = new TextEncoder();

// Which of kPalette colours a surface's copies: the same name, the same colour, as the tool draws it.
export function surfacePaletteIndex(name) {
  let hash = 2166136261;
  for (const byte of kUtf8.encode(name)) hash = Math.imul(hash ^ byte, 16777619) >>> 0;
  return hash % kPalette.length;
}

// A colour in 8 bits a channel, as fully lit polygons show it (the tool's rounding of its floats).
export function colourBytes(colour) {
  return colour.map((channel) => Math.round(Math.min(1, channel) * 255));
}
