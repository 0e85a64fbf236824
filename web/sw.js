// The page's service worker: keeps every file of one build, so a second visit fetches only the
// page itself (and starts without it when offline). web/site.py writes the build's files in
// below, each with the hash of its content, and a version made of them all. A new build is a
// new worker with a new cache; it takes over once no page of the old build is open, and then
// drops the old cache, so a page never mixes two builds.
'use strict';
const BUILD = /*BRAKKEL-SW*/null;
const CACHE = 'brakkel-' + BUILD.version;

async function contentHash(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest.slice(0, 6), (b) => b.toString(16).padStart(2, '0')).join('');
}

// Each file as fetched must be this build's: a rebuild landing during the install would
// otherwise leave one build's page beside another's files. On a mismatch the install fails,
// and the next visit installs the worker of the build the server has then.
async function keep(cache, [file, hash]) {
  // The hashed files may come from the browser's HTTP cache (the page has just fetched them);
  // the page itself is asked of the server.
  const reply = await fetch(file, { cache: file === './' ? 'no-cache' : 'default' });
  if (!reply.ok) throw new Error(`${file}: ${reply.status}`);
  const kept = reply.clone();
  const got = await contentHash(await reply.arrayBuffer());
  if (got !== hash) throw new Error(`${file} is of another build (${got}, not ${hash})`);
  await cache.put(file, kept);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    Promise.all(BUILD.files.map((entry) => keep(cache, entry)))).catch(async (error) => {
    console.warn('brakkel: no offline copy of this build:', error.message);
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('brakkel-') && name !== CACHE)
      .map((name) => caches.delete(name)))).then(() => self.clients.claim()));
});

const SCOPE = new URL('./', self.location.href).href;
const KEPT = new Set(BUILD.files.map(([file]) => new URL(file, SCOPE).href));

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
