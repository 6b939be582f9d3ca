// Microphone selection, editor and confirmation state.

let selectedId = null;
let editingId = null;
let placingMode = false;
let _micsLoadedSnapshot = [];
let _editModelInitial = '';
let _ctxMicId = null;
let clearConfirmPending = false;
let clearConfirmTimer = null;
let _clearArmedBtn = null;
let _delConfirmPending = false;
let _delConfirmTimer = null;
// Long press on a microphone (touch) opens the context menu.
let _lpTimer = null;
let _lpPoint = null;
