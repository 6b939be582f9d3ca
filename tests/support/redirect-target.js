// Another origin on 127.0.0.1 for the fake provider's redirects to point at.
// It answers as a willing stranger would (CORS open to any header, a Messages
// answer, a model list) and records every request that reaches it, preflights
// included, with its headers and body. Test code only; never shipped.
'use strict';
const http = require('node:http');

async function startRedirectTarget() {
  const requests = [];
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      requests.push({ method: req.method, path: req.url, headers: { ...req.headers }, body: Buffer.concat(chunks).toString('utf8') });
      const cors = {
        'access-control-allow-origin': req.headers.origin || '*',
        'access-control-allow-methods': 'GET, POST, OPTIONS',
        'access-control-allow-headers': req.headers['access-control-request-headers'] || '*',
        connection: 'close',
      };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors);
        res.end();
        return;
      }
      res.writeHead(200, { ...cors, 'content-type': 'application/json' });
      if (req.url.startsWith('/v1/models')) {
        res.end(JSON.stringify({ data: [{ type: 'model', id: 'claude-elsewhere-1', display_name: 'Elsewhere' }], has_more: false }));
      } else {
        res.end(JSON.stringify({ content: [{ type: 'text', text: '{"mics":[],"from":"elsewhere"}' }], stop_reason: 'end_turn' }));
      }
    });
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => server.close(r));
    },
  };
}

module.exports = { startRedirectTarget };
