// A print server of the test's own: CUPS's scheduler on a private socket,
// with one printer, "Office", that takes PDF and writes what it is sent to a
// file. A host started with CUPS_SERVER pointing at the socket lists it in its
// print dialog beside "Print to File", as the user's default printer.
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
// where the printer's pages land.
async function startPrintServer() {
  // The scheduler hands jobs to filters running as another user: its folder
  // must be open to them.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orvane-cups-'));
  fs.chmodSync(dir, 0o755);
  for (const sub of ['spool', 'spool/tmp', 'cache', 'state', 'log', 'ppd', 'out']) fs.mkdirSync(path.join(dir, sub));
  fs.chmodSync(path.join(dir, 'out'), 0o777);
  const socket = path.join(dir, 'cups.sock');
  const output = path.join(dir, 'out', 'printed.pdf');
  fs.writeFileSync(path.join(dir, 'cupsd.conf'), [
    `Listen ${socket}`,
    'LogLevel warn',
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
  fs.copyFileSync(PDF_PRINTER_PPD, path.join(dir, 'ppd', 'Office.ppd'));
  fs.writeFileSync(path.join(dir, 'printers.conf'), [
    '<DefaultPrinter Office>',
    'Info Office',
    `DeviceURI file://${output}`,
    'State Idle',
    'Accepting Yes',
    'Shared No',
    '</DefaultPrinter>',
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
  return { socket, output, stop: async () => { resume(); await stop(); }, pause, resume };
}

module.exports = { startPrintServer, printServerAvailable };
