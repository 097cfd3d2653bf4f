// SPDX-License-Identifier: GPL-3.0-or-later
// What the page's tests and its benchmark share: the built page served on a port of its own,
// and Debian's Chromium found and started headless with the flags this machine's closed network
// needs.
import {createServer} from 'node:http';
import {readFileSync, existsSync, statSync} from 'node:fs';
import {join, extname, delimiter} from 'node:path';

export const Types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json'};

// A server of the built page in pageDir; routes maps a path to a page of its own (HTML).
export async function servePage(pageDir, routes = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (Object.hasOwn(routes, path)) {
      response.writeHead(200, {'Content-Type': 'text/html'}).end(routes[path]);
      return;
    }
    const file = join(pageDir, path === '/' ? 'index.html' : path.slice(1));
    if (path.includes('..') || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': Types[extname(file)] || 'application/octet-stream'});
    response.end(readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return {server, origin: `http://127.0.0.1:${server.address().port}`};
}

// The browser found on PATH, or named by VELTRUM_CHROMIUM.
export function findChromium() {
  if (process.env.VELTRUM_CHROMIUM)
    return process.env.VELTRUM_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      if (existsSync(path) && statSync(path).isFile())
        return path;
    }
  }
  throw new Error('no chromium on PATH');
}

// Chromium's flags: no network of its own beyond the page, and, as root only, no sandbox,
// without which it refuses to start there; nobody else needs that.
export function chromiumArgs(extra = []) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', ...extra];
  if (process.getuid?.() === 0)
    args.push('--no-sandbox');
  return args;
}
