// A package registry of the given tarballs alone, on the loopback address,
// for installing the packed packages as users get them and nothing else:
// npm asks it for each package's metadata and tarball, and every other
// name is not there, or, with --upstream, is sent on to that registry (a
// redirect: its tarballs come from there). Prints the address on its first
// line, and each request after it; ends on SIGTERM.
//   node registry.mjs [--upstream URL] TARBALL...
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const args = process.argv.slice(2);
const upstream = args[0] === '--upstream' ? args[1].replace(/\/+$/, '') : null;
const packages = new Map(); // name -> { manifest, tarball, file }
for (const file of upstream === null ? args : args.slice(2)) {
  const tarball = readFileSync(file);
  const manifest = JSON.parse(execFileSync('tar', ['-xzOf', file, 'package/package.json'], { encoding: 'utf8' }));
  packages.set(manifest.name, { manifest, tarball, file: path.basename(file) });
}

function packument(base, { manifest, tarball, file }) {
  const integrity = `sha512-${createHash('sha512').update(tarball).digest('base64')}`;
  const shasum = createHash('sha1').update(tarball).digest('hex');
  const version = {
    ...manifest,
    _id: `${manifest.name}@${manifest.version}`,
    dist: { tarball: `${base}/-/${file}`, integrity, shasum },
  };
  return {
    _id: manifest.name,
    name: manifest.name,
    'dist-tags': { latest: manifest.version },
    versions: { [manifest.version]: version },
  };
}

const server = http.createServer((req, res) => {
  console.log(`${req.method} ${req.url}`);
  const url = decodeURIComponent(req.url.split('?')[0]);
  const base = `http://${req.headers.host}`;
  const tarball = url.match(/^\/-\/(.+\.tgz)$/);
  if (tarball) {
    const found = [...packages.values()].find((p) => p.file === tarball[1]);
    if (found) {
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      res.end(found.tarball);
      return;
    }
  }
  const found = packages.get(url.slice(1));
  if (found) {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(packument(base, found)));
    return;
  }
  if (upstream !== null) {
    res.writeHead(302, { location: `${upstream}${req.url}` });
    res.end();
    return;
  }
  res.writeHead(404, { 'content-type': 'application/json' });
  res.end('{"error":"not found"}');
});
server.listen(0, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
