// The page's address: it opens on the shipped dungeon, or on what a link in its fragment carries
// ("#KIND=TEXT" or "#KIND"), and again whenever the fragment changes while it is open. Each kind
// of link is opened by the part of the page it belongs to, which names it here with onLink.
import { shippedLevel, startGame } from "./game.js";

const openers = new Map();

export function onLink(kind, opener) {
  openers.set(kind, opener);
}

export function openAddress() {
  const link = /^#(\w+)(?:=(.*))?$/s.exec(location.hash);
  if (link === null || !openers.has(link[1])) return startGame(shippedLevel);
  return openers.get(link[1])(link[2] ?? "");
}

export function watchAddress() {
  window.addEventListener("hashchange", openAddress);
}
