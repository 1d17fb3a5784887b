// Keeps the site, so the page opens and plays with no network after the first visit. The cache is
// named by the hash of the site's files, which the build writes in below with their lists: a new
// build is a new worker, which the browser takes on the next visit, dropping the old cache. The
// game's files are kept as the worker starts; the dungeon editor's, which a first visit to the game
// does not need, once the editor is opened: each as the editor fetches it, and what it did not
// fetch when it asks (its "keep the editor" message).
const cacheName = "vaultrun-@SITE_HASH@";
const gameFiles = [@GAME_FILES@];
const editorFiles = [@EDITOR_FILES@];
const editorPaths = new Set(editorFiles.map((name) => new URL(name, self.registration.scope).pathname));

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(["./", ...gameFiles])).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

async function keepMissing(names) {
  const cache = await caches.open(cacheName);
  const missing = [];
  for (const name of names) if (!(await cache.match(name, { ignoreSearch: true }))) missing.push(name);
  await cache.addAll(missing);
}

self.addEventListener("message", (event) => {
  if (event.data === "keep the editor") event.waitUntil(keepMissing(editorFiles));
});

// The site from the cache (the page by either of its addresses); an editor's file not kept yet
// from the network, and kept; anything else from the network alone.
async function answer(request) {
  const cache = await caches.open(cacheName);
  const page = new URL("index.html", self.registration.scope).href === request.url.split(/[?#]/)[0];
  const kept = await cache.match(page ? "./" : request, { ignoreSearch: true });
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok && editorPaths.has(new URL(request.url).pathname)) await cache.put(request, response.clone());
  return response;
}

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(answer(event.request));
});
