'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');

let session;
test.before(async () => { session = await startSession(); });
test.after(async () => { await session.close(); });

const SEP = '  \u00b7  ';

function labels(page) {
  return page.evaluate(() => ({
    x: document.getElementById('label_x').textContent,
    z: document.getElementById('label_z').textContent,
    height: document.getElementById('label_height').textContent,
    hintInHeight: !!document.querySelector('#label_height > #f_height_hint.lbl-hint'),
    hints: [...document.querySelectorAll('#label_x .lbl-hint, #label_z .lbl-hint')].length,
    metricBox: document.getElementById('settingsMetric').checked,
  }));
}

test('applyMetricUI relabels the editor for units and room', async () => {
  const { page } = await session.openPage('/index.html');
  const cases = [
    [false, 'hall', {
      x: 'X — from centre (+ = right · − = left, as seen from the audience)',
      z: 'Z — from the stage edge (ft) 0 = stage edge · negative = into the audience',
      height: 'Height (ft / ft\'in") ',
    }],
    [true, 'hall', {
      x: 'X — from centre (+ = right · − = left, as seen from the audience, metres)',
      z: 'Z — from the stage edge (m) 0 = stage edge · negative = into the audience',
      height: 'Height (m) ',
    }],
    [false, 'studio', {
      x: 'X — from centre (+ = right · − = left of the centre line)',
      z: 'Z — from the front line (ft) 0 = the line · negative = in front of it',
      height: 'Height (ft / ft\'in") ',
    }],
    [true, 'studio', {
      x: 'X — from centre (+ = right · − = left of the centre line, metres)',
      z: 'Z — from the front line (m) 0 = the line · negative = in front of it',
      height: 'Height (m) ',
    }],
  ];
  for (const [metric, venue, want] of cases) {
    await page.evaluate(([m, v]) => { useMetric = m; VENUE = v; applyMetricUI(); }, [metric, venue]);
    assert.deepStrictEqual(await labels(page), { ...want, hintInHeight: true, hints: 2, metricBox: metric }, `${metric ? 'metric' : 'feet'} ${venue}`);
  }
});

test('unit labels follow the units', async () => {
  const { page } = await session.openPage('/index.html');
  const read = await page.evaluate(() => {
    const a = document.createElement('span'); a.className = 'unit-label';
    const b = document.createElement('span'); b.className = 'unit-label-h';
    document.body.append(a, b);
    const out = [];
    for (const m of [true, false]) { useMetric = m; applyMetricUI(); out.push([a.textContent, b.textContent]); }
    return out;
  });
  assert.deepStrictEqual(read, [['m', 'm'], ['ft', 'ft / ft\'in"']]);
});

test('the height hint shows feet and inches for typed feet only', async () => {
  const { page } = await session.openPage('/index.html');
  const cases = [
    [false, '14.5', '= 14\'6"'], [false, '63in', '= 5\'3"'], [false, '63"', '= 5\'3"'], [false, "5'3", ''],
    [false, '5\u20323', ''], [false, '   ', ''], [false, 'tall', ''], [true, '4.5', ''],
  ];
  for (const [metric, typed, want] of cases) {
    const got = await page.evaluate(([m, t]) => {
      useMetric = m;
      document.getElementById('f_height').value = t;
      _syncHeightHint();
      return document.getElementById('f_height_hint').textContent;
    }, [metric, typed]);
    assert.strictEqual(got, want, `${typed} in ${metric ? 'metric' : 'feet'}`);
  }
});

test('typing X updates the position note from both fields, in feet or metres', async () => {
  const { page } = await session.openPage('/index.html');
  const cases = [
    [false, 'hall', '3.5', '-2', `3.5' right of centre (29.5' from the right edge)${SEP}2' into audience`],
    [false, 'studio', '3.5', '-2', `3.5' right of centre${SEP}2' in front of the line`],
    [false, 'hall', "-10'6", '', "10.5' left of centre (22.5' from the left edge)"],
    [true, 'hall', '1', '3.048', `1m right of centre (9.06m from the right edge)${SEP}3.05m upstage`],
    [false, 'hall', '-2,5', '3,5', `2.5' left of centre (30.5' from the left edge)${SEP}3.5' upstage`],
    [true, 'hall', '1,5', '-2,25 m', `1.50m right of centre (8.56m from the right edge)${SEP}2.25m into audience`],
  ];
  for (const [metric, venue, x, z, want] of cases) {
    const got = await page.evaluate(([m, v, xs, zs]) => {
      useMetric = m; VENUE = v;
      document.getElementById('f_z').value = zs;
      document.getElementById('posFromEdgeNote').textContent = 'stale';
      onXCentreChange(xs);
      return document.getElementById('posFromEdgeNote').textContent;
    }, [metric, venue, x, z]);
    assert.strictEqual(got, want, `${x}/${z}`);
  }
  const kept = await page.evaluate(() => {
    useMetric = false;
    updatePosNote(NaN, NaN, 66);
    const bothNaN = document.getElementById('posFromEdgeNote').textContent;
    updatePosNote(NaN, 4, 66);
    return [bothNaN, document.getElementById('posFromEdgeNote').textContent];
  });
  assert.deepStrictEqual(kept, ['', `Centreline${SEP}4' upstage`]);
});

test('with local storage disabled, settings are read back within the page and gone after a reload', async () => {
  const { page } = await session.openPage('/index.html', {
    init: () => {
      Object.defineProperty(window, 'localStorage', { configurable: true, get() { throw new DOMException('denied', 'SecurityError'); } });
    },
  });
  const first = await page.evaluate(() => {
    const before = _store.get('orvane_metric');
    _store.set('orvane_metric', '1');
    return { before, after: _store.get('orvane_metric'), persistent: _store.persistent };
  });
  assert.deepStrictEqual(first, { before: null, after: '1', persistent: false });
  await page.reload();
  assert.deepStrictEqual(await page.evaluate(() => [_store.get('orvane_metric'), useMetric]), [null, false]);
});

test('a stored metric setting is applied at start', async () => {
  const { page } = await session.openPage('/index.html', { storage: { orvane_metric: '1' } });
  const r = await page.evaluate(() => ({
    metric: useMetric, box: document.getElementById('settingsMetric').checked,
    height: document.getElementById('label_height').textContent.trim(),
  }));
  assert.deepStrictEqual(r, { metric: true, box: true, height: 'Height (m)' });
});
