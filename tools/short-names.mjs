// Shortens the top-level names of the page's joined script.
//
// Every classic script of the page shares one global scope, so a minifier
// keeps top-level names as they are. Most of them are the scripts' own
// business, though: a name is shortened unless
//   - it is one of the page's public names (web/public-names.txt), which
//     outside scripts, the app file and the host call;
//   - any other file of the project mentions it (markup and its inline
//     handlers, the host's injected scripts, the bridge, the worker, tests,
//     benches, tools), since those reach the page by name;
//   - a string or template of the script mentions it (markup built in code,
//     handlers written as text).
// New names begin with "$" and collide with no word of the script, so no
// local name can hide a shortened one.
import fs from 'node:fs';
import path from 'node:path';
import * as acorn from 'acorn';
import * as eslintScope from 'eslint-scope';

const WORD = /[A-Za-z_$][\w$]*/g;
const TEXT_FILE = /\.(js|mjs|cjs|html|css|json|txt|cpp|cc|h|hpp|in|sh|cmake)$/;
const PARSE = { ecmaVersion: 2023, sourceType: 'script' };

// Every word of the project's files outside the page's scripts, and the
// public names. `scripts` is the set of the page's script files (absolute).
export function namesToKeep(root, scripts) {
  const keep = new Set();
  const words = (text) => { for (const m of text.matchAll(WORD)) keep.add(m[0]); };
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.name.startsWith('.') || entry.name === 'node_modules') continue;
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.isFile() && TEXT_FILE.test(entry.name) && !scripts.has(file)) words(fs.readFileSync(file, 'utf8'));
    }
  };
  for (const folder of ['web', 'host', 'config', 'tests', 'bench', 'tools', 'scripts']) {
    if (fs.existsSync(path.join(root, folder))) walk(path.join(root, folder));
  }
  return keep;
}

// "$a", "$b", … "$Z", "$aa", …
function* shortNames() {
  const first = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';
  const rest = first + '0123456789_';
  for (let len = 1; ; len++) {
    const count = first.length * rest.length ** (len - 1);
    for (let i = 0; i < count; i++) {
      let n = Math.floor(i / first.length);
      let name = '$' + first[i % first.length];
      for (let k = 1; k < len; k++) {
        name += rest[n % rest.length];
        n = Math.floor(n / rest.length);
      }
      yield name;
    }
  }
}

// Identifiers written as { name } in an object literal or pattern: the key
// must stay when the value is renamed.
function shorthandValues(ast) {
  const found = new Set();
  (function visit(node) {
    if (node.type === 'Property' && node.shorthand) {
      found.add(node.value.type === 'AssignmentPattern' ? node.value.left : node.value);
    }
    for (const key of Object.keys(node)) {
      const v = node[key];
      if (Array.isArray(v)) { for (const item of v) if (item && typeof item.type === 'string') visit(item); }
      else if (v && typeof v.type === 'string') visit(v);
    }
  })(ast);
  return found;
}

// Returns { code, renamed } where renamed maps old names to new ones.
export function shortenTopLevelNames(code, keep) {
  const ast = acorn.parse(code, { ...PARSE, ranges: true });
  const globalScope = eslintScope.analyze(ast, PARSE).globalScope;

  const words = new Set();
  const inText = new Set();
  for (const token of acorn.tokenizer(code, PARSE)) {
    const kind = token.type.label;
    if (kind === 'name') words.add(token.value);
    else if (kind === 'string' || kind === 'template') for (const m of String(token.value).matchAll(WORD)) inText.add(m[0]);
    else if (kind === 'regexp') for (const m of token.value.pattern.matchAll(WORD)) inText.add(m[0]);
  }

  const uses = new Map();
  for (const variable of globalScope.variables) {
    if (keep.has(variable.name) || inText.has(variable.name)) continue;
    uses.set(variable.name, new Set([...variable.defs.map((d) => d.name), ...variable.references.map((r) => r.identifier)]));
  }
  // The analysis leaves references to top-level var and function declarations
  // unresolved: whatever reaches the global scope unshadowed refers to them.
  for (const ref of globalScope.through) uses.get(ref.identifier.name)?.add(ref.identifier);

  const shorthand = shorthandValues(ast);
  const next = shortNames();
  const renamed = new Map();
  const edits = [];
  // The most written names get the shortest new ones.
  const order = [...uses].sort((a, b) => b[1].size * b[0].length - a[1].size * a[0].length || (a[0] < b[0] ? -1 : 1));
  for (const [name, ids] of order) {
    let short;
    do short = next.next().value; while (words.has(short));
    renamed.set(name, short);
    for (const id of ids) edits.push({ start: id.start, end: id.end, text: shorthand.has(id) ? `${name}: ${short}` : short });
  }
  edits.sort((a, b) => a.start - b.start);
  const pieces = [];
  let at = 0;
  for (const edit of edits) {
    if (edit.start < at) throw new Error(`two renames overlap at offset ${edit.start}`);
    pieces.push(code.slice(at, edit.start), edit.text);
    at = edit.end;
  }
  pieces.push(code.slice(at));
  return { code: pieces.join(''), renamed };
}
