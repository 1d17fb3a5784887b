// Keeps the whole site, so the page opens and plays with no network after the first visit. The
// cache is named by the hash of the site's files, which the build writes in below with their list:
// a new build is a new worker, which the browser takes on the next visit, dropping the old cache.
const cacheName = "vaultrun-@SITE_HASH@";
const siteFiles = [@SITE_FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(["./", ...siteFiles])).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site from the cache; anything else (there is nothing else) from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(event.request)));
});
