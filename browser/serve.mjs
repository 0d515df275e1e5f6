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
function gzipOf(file, fd, stats) {
  const key = `${file}:${stats.size}:${stats.mtimeMs}`;
  if (!gzipped.has(key)) {
    for (const old of gzipped.keys()) if (old.startsWith(file + ":")) gzipped.delete(old);
    gzipped.set(key, zlib.gzipSync(fs.readFileSync(fd), { level: 9 }));
  }
  return gzipped.get(key);
}

// Every request gets a status, never the end of the server: 400 for a path that cannot be
// a file name (bad escapes, NUL), 403 for what leads outside the folder (also through a
// link inside it) or cannot be read, 404 for what is not there.
function answer(response, status) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { "Content-Type": "text/plain" }).end(
    `${{ 400: "bad request", 403: "forbidden", 404: "not found", 500: "server error" }[status]}\n`,
  );
}

export function serve(folder, port = 0, host = "127.0.0.1") {
  const root = path.resolve(folder);
  // What is served is compared as the file system resolves it: the site folder itself may
  // be reached through a link.
  const realRoot = fs.realpathSync(root);
  const inside = (file, top) => file === top || file.startsWith(top + path.sep);

  function handle(request, response) {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      answer(response, 400);
      return;
    }
    if (name.includes("\0")) {
      answer(response, 400);
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    if (!inside(file, root)) {
      answer(response, 403);
      return;
    }
    fs.realpath(file, (error, real) => {
      if (error) {
        answer(response, error.code === "EACCES" ? 403 : 404);
        return;
      }
      if (!inside(real, realRoot)) {
        answer(response, 403);
        return;
      }
      // Only a regular file is opened, and without waiting: a pipe would hold the server.
      const flags = fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK || 0);
      fs.open(real, flags, (openError, fd) => {
        if (openError) {
          answer(response, openError.code === "EACCES" || openError.code === "EPERM" ? 403 : 404);
          return;
        }
        fs.fstat(fd, (statError, stats) => {
          if (statError || !stats.isFile()) {
            fs.close(fd, () => {});
            answer(response, statError ? 403 : 404);
            return;
          }
          const tag = `"${stats.size.toString(16)}-${Math.floor(stats.mtimeMs).toString(16)}"`;
          const headers = {
            "Content-Type": TYPES[path.extname(real)] || "application/octet-stream",
            "Cache-Control": "no-cache",
            "ETag": tag,
            "Last-Modified": stats.mtime.toUTCString(),
            "Vary": "Accept-Encoding",
          };
          if (request.headers["if-none-match"] === tag) {
            fs.close(fd, () => {});
            response.writeHead(304, headers).end();
            return;
          }
          let body = null;
          if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
            try {
              body = gzipOf(real, fd, stats);
              headers["Content-Encoding"] = "gzip";
            } catch {
              body = null;
            }
          }
          headers["Content-Length"] = body ? body.length : stats.size;
          response.writeHead(200, headers);
          if (request.method === "HEAD" || body) {
            fs.close(fd, () => {});
            response.end(request.method === "HEAD" ? undefined : body);
            return;
          }
          const stream = fs.createReadStream(null, { fd });
          stream.on("error", () => response.destroy());
          stream.pipe(response);
        });
      });
    });
  }

  const server = http.createServer((request, response) => {
    try {
      handle(request, response);
    } catch {
      answer(response, 500);
    }
  });
  // A request the HTTP parser cannot read is answered and closed, not thrown.
  server.on("clientError", (error, socket) => {
    if (socket.writable) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    else socket.destroy();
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
