// A node --test reporter (scripts/test.sh) that writes the slowest test files
// of a run, one a line, slowest first: seconds, then the file. The time is
// each file's process from its start to its end, hooks and start-up included.
import path from 'node:path';

const SHOWN = 5;

export default async function* slowestFiles(source) {
  const times = new Map();
  for await (const event of source) {
    // Each test file runs in a process of its own, reported as a test named
    // by its path.
    const { data } = event;
    if (event.type === 'test:complete' && data.file && data.name === data.file && data.details) {
      times.set(data.file, data.details.duration_ms);
    }
  }
  for (const [file, ms] of [...times].sort((a, b) => b[1] - a[1]).slice(0, SHOWN)) {
    yield `${(ms / 1000).toFixed(1).padStart(6)} s  ${path.relative(process.cwd(), file)}\n`;
  }
}
