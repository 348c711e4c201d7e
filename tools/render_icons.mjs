// Renders the PNG icons and brand images from the SVG mark into the bundled interface, so the
// pictures never drift from the mark and no binary image is kept in the repository.
//
//   node tools/render_icons.mjs RSVG_CONVERT BRAND_DIR NEWSREADER.woff OUT_DIR
//
// The lockup's word is set in the interface's own serif. Pango draws a WOFF font at a fraction of
// its size, so the font is unwrapped to a plain TrueType file and handed to rsvg-convert through
// a private fontconfig setup holding that one font; the rendering then never depends on the fonts
// the build machine happens to have.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { inflateSync } from 'node:zlib';

const [rsvg, brandDir, fontWoff, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node tools/render_icons.mjs RSVG_CONVERT BRAND_DIR FONT.woff OUT_DIR');
  process.exit(2);
}

const WHITE = '#FFFFFF';
// [output path in the bundle, source SVG, width, height, background]. Icons for launchers and
// home screens that fill their own shape (maskable, Apple touch) are drawn full-bleed on white;
// the others keep the mark's rounded square with transparent corners.
const images = [
  ...[16, 32, 64, 128, 192, 256, 512, 1024].map((n) => [`icon-${n}.png`, 'ordovan-mark.svg', n, n, null]),
  ['icon-maskable-512.png', 'ordovan-mark-transparent.svg', 512, 512, WHITE],
  ['apple-touch-icon.png', 'ordovan-mark-transparent.svg', 180, 180, WHITE],
  ['brand/ordovan-mark-transparent-1024.png', 'ordovan-mark-transparent.svg', 1024, 1024, null],
  ['brand/ordovan-icon-256.png', 'ordovan-mark.svg', 256, 256, null],
  ['brand/ordovan-lockup-horizontal.png', 'ordovan-lockup-horizontal.svg', 800, 256, null],
];
// Files that are the same picture as another one.
const copies = [['favicon.png', 'icon-32.png']];

// A WOFF 1.0 file is an sfnt whose tables are each zlib-compressed: rebuild the plain font.
function unwrapWoff(woff) {
  const flavor = woff.readUInt32BE(4);
  const count = woff.readUInt16BE(12);
  const tables = [];
  for (let i = 0; i < count; i++) {
    const at = 44 + 20 * i;
    const tag = woff.subarray(at, at + 4);
    const offset = woff.readUInt32BE(at + 4);
    const compLength = woff.readUInt32BE(at + 8);
    const origLength = woff.readUInt32BE(at + 12);
    const checksum = woff.readUInt32BE(at + 16);
    const stored = woff.subarray(offset, offset + compLength);
    tables.push({ tag, checksum, data: compLength < origLength ? inflateSync(stored) : stored });
  }
  tables.sort((a, b) => Buffer.compare(a.tag, b.tag));
  let power = 1;
  while (power * 2 <= count) power *= 2;
  const head = Buffer.alloc(12 + 16 * count);
  head.writeUInt32BE(flavor, 0);
  head.writeUInt16BE(count, 4);
  head.writeUInt16BE(power * 16, 6);
  head.writeUInt16BE(Math.log2(power), 8);
  head.writeUInt16BE(count * 16 - power * 16, 10);
  const bodies = [];
  let offset = head.length;
  tables.forEach((t, i) => {
    t.tag.copy(head, 12 + 16 * i);
    head.writeUInt32BE(t.checksum, 12 + 16 * i + 4);
    head.writeUInt32BE(offset, 12 + 16 * i + 8);
    head.writeUInt32BE(t.data.length, 12 + 16 * i + 12);
    const padded = Buffer.alloc((t.data.length + 3) & ~3);
    t.data.copy(padded);
    bodies.push(padded);
    offset += padded.length;
  });
  return Buffer.concat([head, ...bodies]);
}

const scratch = mkdtempSync(join(tmpdir(), 'ordovan-icons-'));
try {
  const fonts = join(scratch, 'fonts');
  mkdirSync(fonts);
  writeFileSync(join(fonts, 'newsreader.ttf'), unwrapWoff(readFileSync(fontWoff)));
  writeFileSync(
    join(scratch, 'fonts.conf'),
    `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n` +
      `  <dir>${fonts}</dir>\n  <cachedir>${join(scratch, 'cache')}</cachedir>\n</fontconfig>\n`,
  );
  const env = { ...process.env, FONTCONFIG_FILE: join(scratch, 'fonts.conf') };
  for (const [target, source, width, height, background] of images) {
    const file = join(out, target);
    mkdirSync(dirname(file), { recursive: true });
    const args = ['--width', String(width), '--height', String(height), '--output', file];
    if (background) args.push('--background-color', background);
    execFileSync(rsvg, [...args, join(brandDir, source)], { env, stdio: ['ignore', 'inherit', 'inherit'] });
  }
  for (const [target, source] of copies) copyFileSync(join(out, source), join(out, target));
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
