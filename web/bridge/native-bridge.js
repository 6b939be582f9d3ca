// Host bridge: defines window.OrvaneNative when the page runs inside the
// desktop host. Loaded first, before every other script of the page.
