// A static server for the built site: `node browser/serve.mjs FOLDER [PORT]`, or imported by the
// browser test. Serves files inside FOLDER only, with the types browsers insist on (the
// WebAssembly type lets the browser compile while it downloads), gzipped for a browser
// that takes it, as static hosts serve them, and with a validator, so that a copy the
// browser holds is checked rather than sent again.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Compressed once per version of a file: its path, size and time.
const gzipped = new Map();
function gzipOf(file, stats) {
  const key = `${file}:${stats.size}:${stats.mtimeMs}`;
  if (!gzipped.has(key)) {
    for (const old of gzipped.keys()) if (old.startsWith(file + ":")) gzipped.delete(old);
    gzipped.set(key, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
  }
  return gzipped.get(key);
}

export function serve(folder, port = 0, host = "127.0.0.1") {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.stat(file, (error, stats) => {
      if (error || !stats.isFile()) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const tag = `"${stats.size.toString(16)}-${Math.floor(stats.mtimeMs).toString(16)}"`;
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
        "ETag": tag,
        "Last-Modified": stats.mtime.toUTCString(),
        "Vary": "Accept-Encoding",
      };
      if (request.headers["if-none-match"] === tag) {
        response.writeHead(304, headers).end();
        return;
      }
      let body = null;
      if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
        try {
          body = gzipOf(file, stats);
          headers["Content-Encoding"] = "gzip";
        } catch {
          body = null;
        }
      }
      headers["Content-Length"] = body ? body.length : stats.size;
      response.writeHead(200, headers);
      if (request.method === "HEAD") response.end();
      else if (body) response.end(body);
      else fs.createReadStream(file).pipe(response);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2];
  const port = Number(process.argv[3] || 8000);
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error("usage: node serve.mjs FOLDER [PORT]");
    process.exit(2);
  }
  serve(folder, port).then(
    (server) => {
      console.log(`ZAT puzzle plays at http://localhost:${server.address().port}/ (Ctrl+C stops it)`);
    },
    (error) => {
      console.error(`serve: cannot listen on port ${port}: ${error.message}`);
      process.exit(1);
    },
  );
}
