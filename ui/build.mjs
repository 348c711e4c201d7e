// Bundles the interface into one folder of static files: node build.mjs <out-dir>
// The folder holds exactly what the executable embeds; nothing in it is fetched from elsewhere.
import * as esbuild from 'esbuild';
import { cpSync, mkdirSync, readFileSync, rmSync, writeFileSync, copyFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, 'dist'));

// Only the latin subset of the weights the screens use; every other file of the packages stays out.
const fonts = [
  ['newsreader', 'newsreader-latin-400-normal.woff2'],
  ['newsreader', 'newsreader-latin-500-normal.woff2'],
  ['geist', 'geist-latin-400-normal.woff2'],
  ['geist', 'geist-latin-500-normal.woff2'],
  ['geist', 'geist-latin-600-normal.woff2'],
];

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'assets'), { recursive: true });
mkdirSync(join(out, 'fonts'), { recursive: true });

const built = await esbuild.build({
  entryPoints: { app: join(here, 'src/main.tsx') },
  outdir: join(out, 'assets'),
  bundle: true,
  minify: true,
  format: 'esm',
  target: ['es2020', 'chrome100', 'safari15'],
  jsx: 'automatic',
  jsxImportSource: 'preact',
  external: ['/fonts/*', '/brand/*'],
  legalComments: 'none',
  logLevel: 'warning',
  metafile: true,
});

for (const [pkg, file] of fonts) {
  copyFileSync(join(here, 'node_modules/@fontsource', pkg, 'files', file), join(out, 'fonts', file));
}
cpSync(join(here, 'public'), out, { recursive: true });

// Every npm package whose files went into the folder, with its licence, beside the folder (not in
// it, so it is not embedded): the package's copyright file must name each one.
const bundled = new Set(fonts.map(([pkg]) => `@fontsource/${pkg}`));
for (const input of Object.keys(built.metafile.inputs)) {
  const m = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (m) bundled.add(m[1]);
}
const notices = [...bundled].sort().map((name) => {
  const meta = JSON.parse(readFileSync(join(here, 'node_modules', name, 'package.json'), 'utf8'));
  return `${name} ${meta.version} ${meta.license}\n`;
});
writeFileSync(join(dirname(out), 'bundled-packages.txt'), notices.join(''));
writeFileSync(join(out, '.built'), '');
