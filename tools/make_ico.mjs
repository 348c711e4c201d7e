// Packs PNG images into one Windows icon file (each entry kept as PNG, which Windows reads
// since Vista): node tools/make_ico.mjs OUT.ico IN-16.png IN-32.png ...
import { readFileSync, writeFileSync } from "node:fs";

const [out, ...inputs] = process.argv.slice(2);
if (!out || inputs.length === 0) {
  console.error("usage: make_ico.mjs OUT.ico PNG...");
  process.exit(2);
}
const images = inputs.map((file) => {
  const png = readFileSync(file);
  if (png.toString("latin1", 1, 4) !== "PNG") throw new Error(`${file} is not a PNG`);
  // The IHDR chunk's width and height, big-endian, right after the signature and chunk head.
  return { png, width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
});
const header = Buffer.alloc(6 + 16 * images.length);
header.writeUInt16LE(0, 0);
header.writeUInt16LE(1, 2); // an icon
header.writeUInt16LE(images.length, 4);
let offset = header.length;
images.forEach(({ png, width, height }, i) => {
  const entry = 6 + 16 * i;
  header.writeUInt8(width >= 256 ? 0 : width, entry); // 0 stands for 256
  header.writeUInt8(height >= 256 ? 0 : height, entry + 1);
  header.writeUInt8(0, entry + 2); // no palette
  header.writeUInt8(0, entry + 3);
  header.writeUInt16LE(1, entry + 4); // colour planes
  header.writeUInt16LE(32, entry + 6); // bits per pixel
  header.writeUInt32LE(png.length, entry + 8);
  header.writeUInt32LE(offset, entry + 12);
  offset += png.length;
});
writeFileSync(out, Buffer.concat([header, ...images.map((image) => image.png)]));
