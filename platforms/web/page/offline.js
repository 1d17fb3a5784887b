// The site kept by its service worker, so the page opens and plays with no network after the
// first visit. A page opened from disk has no site to keep.
export function keepSiteOffline() {
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("service_worker.js");
}
