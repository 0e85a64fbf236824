// The page's service worker: keeps every file of one build, so a second visit fetches only the
// page itself (and starts without it when offline). web/site.py writes the build's version and
// files in below. A new build is a new worker with a new cache; it takes over once no page of
// the old build is open, and then drops the old cache, so a page never mixes two builds.
'use strict';
const BUILD = /*BRAKKEL-SW*/null;
const CACHE = 'brakkel-' + BUILD.version;

self.addEventListener('install', (event) => {
  // The hashed files come from the browser's HTTP cache when the page has just fetched them.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(BUILD.files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('brakkel-') && name !== CACHE)
      .map((name) => caches.delete(name)))).then(() => self.clients.claim()));
});

const SCOPE = new URL('./', self.location.href).href;
const KEPT = new Set(BUILD.files.map((file) => new URL(file, SCOPE).href));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  if (request.mode === 'navigate' && request.url.startsWith(SCOPE)) {
    // The page from the network when there is one (a new build shows at once), else this
    // build's; the address's query (?scene=, ?lang=) is the page's, not another file.
    event.respondWith(fetch(request).catch(() =>
      caches.open(CACHE).then((cache) => cache.match('./')).then((kept) => kept || Response.error())));
    return;
  }
  // Only the build's own files; the rest (the site's links.json) is the network's.
  if (!KEPT.has(request.url)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request))
    .then((kept) => kept || fetch(request)));
});
