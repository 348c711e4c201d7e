// Bundles the interface into one folder of static files: node build.mjs <out-dir>
// The folder holds exactly what the executable embeds; nothing in it is fetched from elsewhere.
import * as esbuild from 'esbuild';
import { cpSync, mkdirSync, rmSync, writeFileSync, copyFileSync } from 'node:fs';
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

await esbuild.build({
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
});

for (const [pkg, file] of fonts) {
  copyFileSync(join(here, 'node_modules/@fontsource', pkg, 'files', file), join(out, 'fonts', file));
}
cpSync(join(here, 'public'), out, { recursive: true });
writeFileSync(join(out, '.built'), '');
