// A recording 2D context for the stage canvas under jsdom, which has none:
// every drawing call is kept as [name, ...arguments], styles and other
// properties simply hold what was set. Install it from openDocument's
// `before` hook so the page finds it when it sets up the stage.
'use strict';

// The calls whose answers the page reads.
const ANSWERS = {
  measureText: (text) => ({ width: String(text).length * 6, actualBoundingBoxAscent: 7, actualBoundingBoxDescent: 2 }),
  createLinearGradient: () => ({ addColorStop() {} }),
  createRadialGradient: () => ({ addColorStop() {} }),
  createPattern: () => ({}),
  getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(Math.max(1, w * h * 4)), width: w, height: h }),
  isPointInPath: () => false,
  getLineDash: () => [],
};

function canvasRecorder(window) {
  const calls = [];
  window.HTMLCanvasElement.prototype.getContext = function getContext(type) {
    if (type !== '2d') return null;
    if (!this.__recorder) {
      const state = {
        canvas: this, fillStyle: '#000000', strokeStyle: '#000000', font: '10px sans-serif',
        lineWidth: 1, globalAlpha: 1, textAlign: 'start', textBaseline: 'alphabetic',
      };
      this.__recorder = new Proxy(state, {
        get(target, key) {
          if (key in target || typeof key !== 'string') return target[key];
          return (...args) => {
            calls.push([key, ...args]);
            return ANSWERS[key] ? ANSWERS[key](...args) : undefined;
          };
        },
        set(target, key, value) {
          target[key] = value;
          return true;
        },
      });
    }
    return this.__recorder;
  };
  return {
    calls,
    // The texts drawn since the last clear().
    texts: () => calls.filter((c) => c[0] === 'fillText').map((c) => c[1]),
    clear: () => { calls.length = 0; },
  };
}

// Resolves after the page's next animation frame, when a requested paint has run.
function nextFrame(doc) {
  return new Promise((resolve) => doc.window.requestAnimationFrame(() => resolve()));
}

module.exports = { canvasRecorder, nextFrame };
