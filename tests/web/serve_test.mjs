// The site server's answers to bad requests and to links, in one table: every request gets
// a status, nothing outside the site folder is served, and the server stays up throughout.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { execFileSync } from "node:child_process";
import { serve } from "../../browser/serve.mjs";

const top = fs.mkdtempSync(path.join(os.tmpdir(), "zat-serve-"));
const site = path.join(top, "site");
fs.mkdirSync(path.join(site, "sub"), { recursive: true });
fs.writeFileSync(path.join(site, "index.html"), "the page\n");
fs.writeFileSync(path.join(site, "sub", "a.js"), "let a;\n");
fs.writeFileSync(path.join(top, "secret.txt"), "private\n");
fs.mkdirSync(path.join(top, "elsewhere"));
fs.writeFileSync(path.join(top, "elsewhere", "b.js"), "private\n");
fs.symlinkSync(path.join(top, "secret.txt"), path.join(site, "leak.txt"));
fs.symlinkSync(path.join(top, "elsewhere"), path.join(site, "out"));
fs.symlinkSync("index.html", path.join(site, "same.html"));
execFileSync("mkfifo", [path.join(site, "pipe.js")]);
const unreadable = path.join(site, "locked.js");
fs.writeFileSync(unreadable, "locked\n");
fs.chmodSync(unreadable, 0);
// Root reads every file whatever its mode: that row needs another user.
const asRoot = process.getuid && process.getuid() === 0;

// A raw request, so that the path reaches the server exactly as written.
function get(target, headers = "") {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.address().port, "127.0.0.1", () => {
      socket.write(`GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n${headers}\r\n`);
    });
    const parts = [];
    socket.on("data", (d) => parts.push(d));
    socket.on("end", () => {
      const raw = Buffer.concat(parts);
      const split = raw.indexOf("\r\n\r\n");
      const head = raw.subarray(0, split).toString("latin1");
      const status = Number(head.split(" ")[1]);
      const field = (name) => (head.match(new RegExp(`^${name}: (.*)$`, "mi")) || [])[1];
      resolve({ status, field, bytes: raw.subarray(split + 4), body: raw.subarray(split + 4).toString("latin1") });
    });
    socket.on("error", reject);
    socket.setTimeout(5000, () => reject(new Error(`${target}: no answer`)));
  });
}

const server = await serve(site);
const cases = [
  ["/", 200, "the page\n"],
  ["/sub/a.js", 200, "let a;\n"],
  ["/same.html", 200, "the page\n"],
  ["/%00", 400],
  ["/index.html%00.js", 400],
  ["/%E0%A4%A", 400],
  ["/../secret.txt", 404],
  ["/%2e%2e/secret.txt", 404],
  ["/leak.txt", 403],
  ["/out/b.js", 403],
  ["/missing.js", 404],
  ["/sub", 404],
  ["/pipe.js", 404],
  ...(asRoot ? [] : [["/locked.js", 403]]),
];
try {
  for (const [target, status, body] of cases) {
    const got = await get(target);
    assert.equal(got.status, status, `${target}: status`);
    if (body !== undefined) assert.equal(got.body, body, `${target}: body`);
    assert.ok(!got.body.includes("private"), `${target}: served a file from outside`);
  }
  // Still up after all of them.
  assert.equal((await get("/")).status, 200);
  // Gzipped for a client that takes it, and a copy the client holds is only checked.
  const zipped = await get("/sub/a.js", "Accept-Encoding: gzip, deflate\r\n");
  assert.equal(zipped.field("Content-Encoding"), "gzip");
  assert.equal(zlib.gunzipSync(zipped.bytes).toString(), "let a;\n");
  assert.equal(Number(zipped.field("Content-Length")), zipped.bytes.length);
  const tag = zipped.field("ETag");
  assert.ok(tag, "no ETag");
  const held = await get("/sub/a.js", `If-None-Match: ${tag}\r\n`);
  assert.equal(held.status, 304);
  assert.equal(held.bytes.length, 0);
  fs.writeFileSync(path.join(site, "sub", "a.js"), "let a = 2;\n");
  fs.utimesSync(path.join(site, "sub", "a.js"), new Date(), new Date(Date.now() + 5000));
  const changed = await get("/sub/a.js", `If-None-Match: ${tag}\r\nAccept-Encoding: gzip\r\n`);
  assert.equal(changed.status, 200);
  assert.equal(zlib.gunzipSync(changed.bytes).toString(), "let a = 2;\n");
  console.log(`serve: ${cases.length} requests answered as expected`);
} finally {
  server.close();
  fs.rmSync(top, { recursive: true, force: true });
}
