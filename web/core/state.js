// The session's live state, shared by every subsystem of the page.
let mics = [];
let PANELS = [];
let VENUE = 'hall';
