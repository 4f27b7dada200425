// Serves the site on 127.0.0.1 with the headers the page needs: cross-origin isolation (for the
// SharedArrayBuffer the Worker waits on) and the WebAssembly type.
//   node web/serve.mjs SITE_FOLDER [PORT]     (PORT 0: any free port; the address is printed)
import { createServer } from 'http';
import { readFile } from 'fs/promises';
import { extname, join, normalize, sep } from 'path';
import { pathToFileURL } from 'url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

// isolated: false leaves the isolation headers out (the page then runs its build with Asyncify).
export function serve(site, port = 8080, isolated = true) {
  const root = normalize(site) + sep;
  const server = createServer(async (request, response) => {
    const headers = { 'Cache-Control': 'no-cache' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    let file = '';
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    } catch {
      response.writeHead(400, headers).end();
      return;
    }
    if (!file.startsWith(root)) {
      response.writeHead(403, headers).end();
      return;
    }
    try {
      const body = await readFile(file);
      headers['Content-Type'] = TYPES[extname(file)] || 'application/octet-stream';
      response.writeHead(200, headers).end(body);
    } catch {
      response.writeHead(404, headers).end('not found');
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const server = await serve(process.argv[2] || 'build-web/site', Number(process.argv[3] ?? 8080));
  console.log(`velmoras: http://127.0.0.1:${server.address().port}/`);
}
