// Keeps the whole site (page, program, title, demo animations, icons) for play without the
// network. Each build has a cache of its own, named for the build's files: a new build's
// worker fills its cache, takes over and deletes the old ones.
"use strict";
const VERSION = "@ZAT_SITE_VERSION@";
const FILES = @ZAT_SITE_FILES@;
const CACHE = "zatpuzzle-" + VERSION;

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Checked with the server rather than taken from the browser's own cache, which may hold
    // the last build's; what the page fetched just now is not sent again.
    return cache.addAll(FILES.map(function (file) { return new Request(file, {cache: "no-cache"}); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith("zatpuzzle-") && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The kept copy first; what the site does not keep comes from the network.
self.addEventListener("fetch", function (event) {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, {ignoreSearch: true, ignoreVary: true}).then(function (found) {
      if (found) return found;
      if (request.mode === "navigate") return cache.match("./").then(function (page) { return page || fetch(request); });
      return fetch(request);
    });
  }));
});
