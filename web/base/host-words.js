// The words for what the desktop host reports: one table of its refusal
// codes (config/host_error.h), worded for each act a code can end, and what
// the start says of a stored autosave it could not use. The page decides by
// the code alone, never by the host's own words.

// A code's words for each act; an act a code has no words for is told in
// general terms by that act:
//   read      completes "Couldn't read NAME: …"
//   save      completes "Could not save NAME: … — nothing was saved."
//   autosave  completes "Couldn’t autosave: …." (and Settings' "Autosave stopped: ….")
//   print     a failed print's whole message; the codes of a file's own
//             troubles come only from printing to a file (the host tells
//             its own folder's as 'failed')
const HOST_CODE_WORDS = Object.freeze({
  'no-space': {
    save: 'the disk is full',
    autosave: 'the disk is full',
    print: 'Couldn\'t print: there is no room left on the disk.',
  },
  'read-only': {
    save: 'that disk is read-only',
    autosave: 'the disk is read-only',
    print: 'Couldn\'t print to the file: that disk is read-only.',
  },
  'no-permission': {
    read: 'you don\'t have permission to read it',
    save: 'you don\'t have permission to write in that folder',
    autosave: 'Orvane may not write to its data folder',
    print: 'Couldn\'t print to the file: you don\'t have permission to write in that folder.',
  },
  'not-found': {
    read: 'the file no longer exists',
    save: 'that folder no longer exists',
    autosave: 'Orvane’s data folder is missing',
    print: 'Couldn\'t print to the file: that folder no longer exists.',
  },
  'not-a-folder': {
    read: 'the file no longer exists',
    save: 'that folder no longer exists',
    autosave: 'a file has taken the place of Orvane’s data folder',
    print: 'Couldn\'t print to the file: that folder no longer exists.',
  },
  'not-a-file': {
    read: 'it is a folder or a device, not a file',
    autosave: 'something other than a file has taken the place of the autosave',
    print: 'Couldn\'t print to the file: a folder or a device has that name.',
  },
  'refused': {
    read: 'Orvane may not open that file (it is in a hidden folder, or reached through a link)',
    save: 'Orvane may not write there (a hidden folder, or reached through a link)',
    print: 'Couldn\'t print to the file: Orvane may not write there (a hidden folder, or reached through a link).',
  },
  'too-large': {
    autosave: 'the session is larger than Orvane autosaves',
  },
  'printer-refused': { print: 'Couldn\'t print: the printer did not take the job.' },
  'printer-format': { print: 'Couldn\'t print: the printer takes neither PDF nor PostScript.' },
  'timed-out': { print: 'Couldn\'t print: the print job did not finish in time.' },
  'not-confirmed': { print: 'The printer has not confirmed the print job. It may still print: check the printer\'s queue before you print again.' },
  'window-closed': { print: 'Couldn\'t print: the window closed before printing finished.' },
});

// The host's codes that have no words in the table, and where each is told
// instead. Every code of config/host_error.h is in one of the two tables.
const HOST_CODES_TOLD_ELSEWHERE = Object.freeze({
  failed: 'any other failure: each act tells it in its own general terms',
  superseded: 'a newer request took the place of this one, and only the newer one is told',
  busy: 'a print is already running: printing says so in words of its own',
});

// The code of a host's refusal ('' for anything else: a browser's error, a
// host without codes).
function _hostErrorCode(err) {
  return err && typeof err.code === 'string' ? err.code : '';
}

// act: 'read', 'save', 'autosave' or 'print'. '' when the code has no words
// for the act.
function _hostCodeWords(code, act) {
  const row = Object.prototype.hasOwnProperty.call(HOST_CODE_WORDS, code) ? HOST_CODE_WORDS[code] : null;
  return row && typeof row[act] === 'string' ? row[act] : '';
}

const _AUTOSAVE_FAILED_OTHER = 'the write failed';
// The host's autosave file is a link it could not move aside: the host never
// writes through one, so every write fails as not-a-file.
const _AUTOSAVE_THROUGH_LINK = 'Orvane’s autosave file is a link to another file, which Orvane does not write through';

// Why an autosave write to the host's file failed. linkInPlace: the host
// said at start that its file is a link it could not move.
function _autosaveFailReason(code, linkInPlace) {
  if (code === 'not-a-file' && linkInPlace) return _AUTOSAVE_THROUGH_LINK;
  return _hostCodeWords(code, 'autosave') || _AUTOSAVE_FAILED_OTHER;
}

// What the start says of a stored autosave it could not use, and of what it
// restored instead: the other copy Orvane keeps (restoredOther), else the
// sample plot.
//   how  'unreadable'  its text could not be read; it is kept aside
//        'link'        the host's file was a link, which the host moved
//                      aside, in its data folder, under the name keptAs
//        'link-stuck'  the host's file is a link the host could not move
// places: what the host knows of where things are, each '' when it does not:
// folder (Orvane's data folder) and target (the file the link led to).
// A link is told with where it led, where the data folder is, and what the
// user may have meant by it: the session it leads to opens like any file,
// and autosaves go elsewhere by linking the data folder itself. The places
// are the user's own file names: shown as text, never as markup.
function _unusableAutosaveMessage(how, restoredOther, keptAs, places) {
  if (how === 'unreadable') {
    return restoredOther
      ? 'The autosaved session could not be read, so Orvane restored the other copy it keeps, which may be older. The unreadable text is kept aside on this device.'
      : 'The autosaved session could not be read, so Orvane starts with the sample plot. The unreadable text is kept aside on this device.';
  }
  const { target, to, dataFolder } = _linkPlaces(places);
  const instead = restoredOther ? ' It restored the other copy it keeps, which may be older.' : ' It starts with the sample plot.';
  const open = target
    ? ' To work on the session in ' + target + ', use File ▸ Open… and choose that file.'
    : ' To work on the session in the file the link leads to, use File ▸ Open… and choose that file.';
  const linkHelp = open + ' To keep autosaves in another place, link Orvane’s whole data folder there, not its autosave file.';
  if (how === 'link') {
    return 'Orvane’s autosave file was a link to ' + to + '. Orvane does not autosave through a link, so it left that file as it was and kept the link in '
      + dataFolder + ' as ' + keptAs + '.' + instead + linkHelp;
  }
  return 'Orvane’s autosave file is a link to ' + to + ', and the link could not be moved aside. Orvane does not autosave through a link, so it left that file as it was; autosave to this computer cannot work until the link is removed from '
    + dataFolder + '.' + instead + linkHelp;
}

// The places as the messages name them: the link's target ('' unknown), what
// it is called ("another file" when unknown) and the data folder.
function _linkPlaces(places) {
  const text = (v) => (typeof v === 'string' ? v : '');
  const folder = text(places && places.folder);
  const target = text(places && places.target);
  return { target, to: target || 'another file', dataFolder: 'Orvane’s data folder' + (folder ? ' (' + folder + ')' : '') };
}

// The same for Settings ▸ Your work on this device, for as long as the page
// runs: where the link led and where it is now. keptAs '' when the link
// could not be moved aside.
function _linkedAutosaveNote(keptAs, places) {
  const { to, dataFolder } = _linkPlaces(places);
  if (keptAs) {
    return 'At start, Orvane’s autosave file was a link to ' + to + '. That file is as it was; the link is kept in '
      + dataFolder + ' as ' + keptAs + '. Open its session with File ▸ Open….';
  }
  return 'Orvane’s autosave file is a link to ' + to + ', which could not be moved aside: autosave to this computer cannot work until the link is removed from '
    + dataFolder + '. Open its session with File ▸ Open….';
}

// An unreadable autosave that stays where the next write would go: nothing
// is autosaved over it until the user chooses.
const _UNREADABLE_NO_ROOM = 'The autosaved session could not be read, and there is no room to keep it aside. It stays stored as it was: nothing is autosaved over it until you save it as a file.';
const _UNREADABLE_NOT_MOVED = 'The autosaved session could not be read or kept aside. Nothing is autosaved over it until you choose Autosave anyway.';
