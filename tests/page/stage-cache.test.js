// The stage keeps its room, floor, audience and chairs in a canvas of their
// own while nothing they depend on changes, and paints some layers in quicker
// ways than it used to (_stageQuick). A frame painted from that cache, and a
// frame painted the quicker ways without it (as while the camera moves), must
// look like one painted the earlier way from scratch, and the cache must never
// show a room, seating or view that is no longer current.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSession } = require('../support/browser');
const { openStagePage } = require('../support/stage-page');

let session;
test.before(async () => { session = await startSession(); });
test.after(() => session.close());

// Paints the current state three ways and counts the pixels that differ from
// the first (by more than 2 in a channel): the earlier way (no cache, no
// quicker way), the quicker ways without the cache, and the quicker ways with
// it (the first two frames of a new state build the cache; the third is
// copied from it), once from the cache as it stands and once from a new one.
// Differences within 2 device pixels of the floor's outline
// are counted apart: the floor lines end there, and their ends are
// antialiased a little differently without a clip.
function compare(page) {
  return page.evaluate(() => {
    const paint = () => { ctx.save(); _draw(_vw(), _vh()); ctx.restore(); };
    const pixels = () => ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    const quick = (on) => { for (const k of Object.keys(_stageQuick)) _stageQuick[k] = on; };
    const outline = [];
    const quads = [_floorQuad(0, 0, STAGE_D)];
    if (VENUE === 'studio') quads.push(_floorQuad(0, 0, _AUD_FAR_Z));
    for (const q of quads) {
      for (let i = 0; i < 4; i++) {
        const a = q[i];
        const b = q[(i + 1) % 4];
        outline.push([a.sx * _dpr, a.sy * _dpr, b.sx * _dpr, b.sy * _dpr]);
      }
    }
    const nearOutline = (x, y) => outline.some(([ax, ay, bx, by]) => {
      const dx = bx - ax;
      const dy = by - ay;
      const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy || 1)));
      return Math.hypot(x - ax - t * dx, y - ay - t * dy) <= 2;
    });
    const diff = (a, b) => {
      const out = { away: 0, edge: 0 };
      for (let i = 0; i < a.length; i += 4) {
        if (Math.abs(a[i] - b[i]) > 2 || Math.abs(a[i + 1] - b[i + 1]) > 2 || Math.abs(a[i + 2] - b[i + 2]) > 2) {
          const p = i / 4;
          if (nearOutline(p % canvas.width + 0.5, Math.floor(p / canvas.width) + 0.5)) out.edge++;
          else out.away++;
        }
      }
      return out;
    };
    // Labels settle over a few frames after a change; let them, so that every
    // frame shows the same label layout and only the way of painting differs.
    quick(false);
    _stageCacheOn = false;
    for (let i = 0; i < 12; i++) paint();
    const plain = pixels();
    quick(true);
    paint();
    const live = pixels();
    _stageCacheOn = true;
    paint(); paint(); paint();
    const groups = showInstruments ? _instrumentGroups() : null;
    const hit = !!_staticCache && _staticCache.key === _staticKey(_vw(), _vh(), VENUE === 'studio', groups);
    const cached = pixels();
    // And from a cache canvas made just now, as after a resize.
    _staticCache = null;
    paint(); paint(); paint();
    const fresh = pixels();
    return { hit, live: diff(plain, live), cached: diff(plain, cached), fresh: diff(plain, fresh) };
  });
}

for (const dpr of [1, 2]) {
  test(`frames from the cache and the quicker ways equal frames painted the earlier way, through every change (pixel ratio ${dpr})`, async () => {
    const { page, context, errors } = await openStagePage(session, { viewport: { width: 1100, height: 760 }, deviceScaleFactor: dpr });
    const steps = [
      ['the sample session', () => {}],
      ['a chair selected', () => { selectedInstId = INSTRUMENTS[5].id; }],
      ['a chair moved', () => { INSTRUMENTS[5].x += 3; }],
      ['a riser added', () => { INSTRUMENTS[8].riser = { h: 1.5, w: 4, d: 4, a: 0 }; }],
      ['chairs in a group', () => { selectedInstId = null; multiInstIds.add(INSTRUMENTS[2].id); multiInstIds.add(INSTRUMENTS[3].id); }],
      ['a chair relabelled', () => { multiInstIds.clear(); INSTRUMENTS[0].label = 'Solo'; }],
      ['a microphone selected', () => { selectedId = mics[1].id; }],
      ['microphones in a group and one renamed', () => {
        selectedId = null; multiMicIds.add(mics[0].id); multiMicIds.add(mics[2].id); mics[3].name = 'A much longer name';
      }],
      ['the camera turned', () => { multiMicIds.clear(); azimuth = 35; elevation = 40; }],
      ['the camera at a low angle, zoomed', () => { azimuth = 138; elevation = 26; zoom = 6.5; }],
      ['the camera from behind', () => { azimuth = 250; elevation = 60; zoom = 5; }],
      ['the studio', () => { azimuth = 0; elevation = 50; setVenue('studio', true); }],
      ['the studio at an angle', () => { azimuth = 300; elevation = 35; }],
      ['instruments hidden', () => { showInstruments = false; }],
      // Hundreds of heads and name labels crowding each other, some flown,
      // some on booms, one selected and two in a group, in the hall again.
      ['many microphones, their labels crowded', () => {
        showInstruments = true;
        setVenue('hall', true);
        azimuth = 20; elevation = 45; zoom = 5;
        mics = Array.from({ length: 600 }, (_, i) => ({
          id: 'c' + i, ch: i + 1, name: (i % 3 ? 'Spot ' : 'Main ') + (i + 1), height: 6 + (i % 5) * 2,
          x: -30 + (i % 40) * 1.5, z: -12 + Math.floor(i / 40) * 3, color: ['#5599dd', '#d4894a', 'teal'][i % 3],
          stand: i % 7 === 0 ? 'Suspended / Flown' : (i % 5 === 0 ? 'Regular Boom' : 'Tall stand'),
        }));
        selectedId = 'c17';
        multiMicIds.add('c40');
        multiMicIds.add('c41');
      }],
    ];
    for (const [what, change] of steps) {
      await page.evaluate(change);
      const { hit, live, cached, fresh } = await compare(page);
      assert.ok(hit, `${what}: the frame was copied from the cache`);
      // Antialiasing may differ in a few pixels, and at a few dozen line ends
      // along the floor's outline; a stale layer (another view, room, seating
      // or size) or a layer painted wrongly differs in thousands.
      for (const [way, d] of [['the quicker ways', live], ['the cache', cached], ['a new cache', fresh]]) {
        assert.ok(d.away <= 20, `${what}, ${way}: ${d.away} pixels differ`);
        assert.ok(d.edge <= 60, `${what}, ${way}: ${d.edge} pixels along the floor's outline differ`);
      }
    }
    assert.deepStrictEqual(errors, []);
    await context.close();
  });
}
