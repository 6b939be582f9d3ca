// A print server of the test's own: CUPS's scheduler on a private socket,
// with three printers that write what they are sent to a file of their own:
// "Office" takes PDF; "Laser" has a driver that takes PostScript only (the
// server turns a PDF job into PostScript for it); "Refuses" takes jobs in no
// format a print is sent in, so it refuses every job it is sent. One of them is the user's default, Office unless the test says
// otherwise. A host started with CUPS_SERVER pointing at the socket lists
// them in its print dialog beside "Print to File", the default selected.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { waitFor } = require('./wait');

const CUPSD = '/usr/sbin/cupsd';
const PDF_PRINTER_PPD = '/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd';

function printServerAvailable() {
  return fs.existsSync(CUPSD) && fs.existsSync(PDF_PRINTER_PPD);
}

function socketAnswers(socket) {
  return new Promise((resolve) => {
    const conn = net.connect(socket, () => { conn.end(); resolve(true); });
    conn.on('error', () => resolve(false));
  });
}

// Starts the server; `stop()` ends it and removes its folder. `output` is
// where the default printer's pages land, `outputs` each printer's;
// `printed()` says whether a whole job has landed there. `log()` reads the
// server's log so far, written at `logLevel` ("debug" tells each request and
// how its connection ended).
async function startPrintServer({ defaultPrinter = 'Office', logLevel = 'warn' } = {}) {
  // The scheduler hands jobs to filters running as another user: its folder
  // must be open to them.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-cups-'));
  fs.chmodSync(dir, 0o755);
  for (const sub of ['spool', 'spool/tmp', 'cache', 'state', 'log', 'ppd', 'out']) fs.mkdirSync(path.join(dir, sub));
  fs.chmodSync(path.join(dir, 'out'), 0o777);
  const socket = path.join(dir, 'cups.sock');
  const outputs = { Office: path.join(dir, 'out', 'printed.pdf'), Laser: path.join(dir, 'out', 'laser.ps'), Refuses: path.join(dir, 'out', 'refused') };
  const output = outputs[defaultPrinter];
  fs.writeFileSync(path.join(dir, 'cupsd.conf'), [
    `Listen ${socket}`,
    `LogLevel ${logLevel}`,
    'Browsing No',
    'DefaultAuthType None',
    '<Location />', '  Order allow,deny', '  Allow all', '</Location>',
    '<Policy default>', '  <Limit All>', '    Order deny,allow', '  </Limit>', '</Policy>',
    '',
  ].join('\n'));
  fs.writeFileSync(path.join(dir, 'cups-files.conf'), [
    `ServerRoot ${dir}`,
    `RequestRoot ${dir}/spool`,
    `TempDir ${dir}/spool/tmp`,
    `CacheDir ${dir}/cache`,
    `StateDir ${dir}/state`,
    `ErrorLog ${dir}/log/error_log`,
    `AccessLog ${dir}/log/access_log`,
    `PageLog ${dir}/log/page_log`,
    `Printcap ${dir}/printcap`,
    'FileDevice Yes',
    'DataDir /usr/share/cups',
    'ServerBin /usr/lib/cups',
    '',
  ].join('\n'));
  const pdfDriver = fs.readFileSync(PDF_PRINTER_PPD, 'utf8');
  fs.writeFileSync(path.join(dir, 'ppd', 'Office.ppd'), pdfDriver);
  fs.writeFileSync(path.join(dir, 'ppd', 'Refuses.ppd'), pdfDriver
    .replace(/^\*cupsFilter:.*$/m, '*cupsFilter: "application/vnd.orvane-test-nothing 0 -"')
    .replace(/Generic PDF Printer/g, 'Generic Printer Of No Format'));
  // The same driver, made to take PostScript only (as older laser printers'
  // drivers do): no PDF reaches it unconverted.
  fs.writeFileSync(path.join(dir, 'ppd', 'Laser.ppd'), pdfDriver
    .replace(/^\*cupsFilter:.*$/m, '*cupsFilter: "application/vnd.cups-postscript 0 -"')
    .replace(/^\*JCLToPDFInterpreter:.*$/m, '')
    .replace(/Generic PDF Printer/g, 'Generic PostScript Printer'));
  const printer = (tag, name) => [
    `<${tag} ${name}>`,
    `Info ${name}`,
    `DeviceURI file://${outputs[name]}`,
    'State Idle',
    'Accepting Yes',
    'Shared No',
    `</${tag}>`,
  ];
  fs.writeFileSync(path.join(dir, 'printers.conf'), [
    ...Object.keys(outputs).map((name) => printer(name === defaultPrinter ? 'DefaultPrinter' : 'Printer', name)).flat(),
    '',
  ].join('\n'));

  const proc = spawn(CUPSD, ['-f', '-c', path.join(dir, 'cupsd.conf'), '-s', path.join(dir, 'cups-files.conf')], { stdio: 'ignore' });
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  const stop = async () => {
    proc.kill('SIGTERM');
    await exited;
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
  };
  process.on('exit', () => { try { proc.kill('SIGKILL'); } catch { /* gone */ } });
  try {
    await waitFor('the print server to answer on its socket', async () => {
      if (proc.exitCode !== null) throw new Error(`the print server ended with status ${proc.exitCode}`);
      return socketAnswers(socket);
    });
  } catch (err) {
    const log = fs.existsSync(path.join(dir, 'log', 'error_log')) ? fs.readFileSync(path.join(dir, 'log', 'error_log'), 'utf8') : '';
    await stop();
    throw new Error(`the print server did not start (${err.message}): ${log.slice(-500)}`);
  }
  // pause() holds the server still (SIGSTOP): whatever is sent to it then
  // waits, as with a print server that stopped answering; resume() lets it
  // go on.
  const pause = () => proc.kill('SIGSTOP');
  const resume = () => proc.kill('SIGCONT');
  // Holds the server still the moment a host's print run makes its folder in
  // `printFolder` (the pages for the printer are about to be written), so
  // the job never reaches the printer until resume(). Answers the stop of
  // that watch.
  const pauseWhenRunStarts = (printFolder) => {
    fs.mkdirSync(printFolder, { recursive: true });
    const watcher = fs.watch(printFolder, (type, name) => {
      if (!/^run-/.test(String(name)) && !fs.readdirSync(printFolder).some((n) => /^run-/.test(n))) return;
      pause();
      watcher.close();
    });
    return () => watcher.close();
  };
  const log = () => { try { return fs.readFileSync(path.join(dir, 'log', 'error_log'), 'utf8'); } catch { return ''; } };
  // The default printer has printed a whole job.
  const printed = () => fs.existsSync(output) && fs.readFileSync(output).includes('%%EOF');
  return { socket, output, outputs, log, printed, stop: async () => { resume(); await stop(); }, pause, resume, pauseWhenRunStarts };
}

// The pages a print run has written for the printer, whole, under
// `printFolder`: resolves with the file's path.
function pagesWritten(printFolder, timeoutMs = 30000) {
  return waitFor('the pages written for the printer', () => {
    if (!fs.existsSync(printFolder)) return null;
    return fs.readdirSync(printFolder, { recursive: true })
      .filter((name) => /^run-[^/]+\/orvane-print\.(pdf|ps)$/.test(name))
      .map((name) => path.join(printFolder, name))
      .find((file) => { try { return fs.readFileSync(file).includes('%%EOF'); } catch { return false; } });
  }, timeoutMs);
}

module.exports = { startPrintServer, printServerAvailable, pagesWritten };
