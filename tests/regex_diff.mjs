// Reference side of the regex differential test: runs every pattern over every input with
// ECMAScript's own RegExp and writes what it found, for regex_diff_test.cpp to compare.
//
//   node tests/regex_diff.mjs in.json out.json
//
// in.json:  {"patterns": [{"name", "source", "flags"}], "corpus": [string]}
// out.json: {"results": [{"name", "error"?, "runs": [{"matches": [{"index", "text", "groups"}],
//            "replaced", "split"}]}]}   (one run per corpus input, in order)
//
// Indices are counted in code points, not UTF-16 units. Inputs that hold characters beyond the
// Basic Multilingual Plane are matched with the u flag added (when the pattern allows it), so
// that "." and negated classes take a whole character as the product does.
import { readFileSync, writeFileSync } from 'node:fs';

const [, , inPath, outPath] = process.argv;
const { patterns, corpus } = JSON.parse(readFileSync(inPath, 'utf8'));
const astral = /[\u{10000}-\u{10FFFF}]/u;

// Lone surrogates cannot be written as UTF-8; make them U+FFFD so that they show as a mismatch.
// (String.prototype.toWellFormed does the same from Node 20 on; Debian 12's Node is 18.)
const wellFormed = (s) => (s === undefined ? null : s.replace(/\p{Surrogate}/gu, '\uFFFD'));

function codePointIndexer(input) {
  let unit = 0;
  let points = 0;
  return (target) => {
    while (unit < target) {
      const c = input.codePointAt(unit);
      unit += c > 0xffff ? 2 : 1;
      points += 1;
    }
    return points;
  };
}

function compile(source, flags) {
  try {
    return new RegExp(source, flags);
  } catch {
    return null;
  }
}

const results = [];
for (const { name, source, flags } of patterns) {
  const plain = compile(source, flags);
  if (!plain) {
    results.push({ name, error: `node refuses /${source}/${flags}` });
    continue;
  }
  const unicode = compile(source, flags + 'u');
  const runs = [];
  for (const input of corpus) {
    const re = astral.test(input) && unicode ? unicode : plain;
    const global = new RegExp(re.source, re.flags.includes('g') ? re.flags : re.flags + 'g');
    const toPoints = codePointIndexer(input);
    const matches = [];
    for (const m of input.matchAll(global)) {
      matches.push({
        index: toPoints(m.index),
        text: wellFormed(m[0]),
        groups: m.slice(1).map(wellFormed),
      });
    }
    re.lastIndex = 0;
    const replaced = wellFormed(input.replace(re, '<$&>'));
    const split = input.split(re).map(wellFormed);
    runs.push({ matches, replaced, split });
  }
  results.push({ name, runs });
}
writeFileSync(outPath, JSON.stringify({ results }));
