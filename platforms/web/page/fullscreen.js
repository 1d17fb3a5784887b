// The fullscreen button: the screen and its controls take the whole display, and on a phone the
// display turns to landscape where the browser lets a page ask for that. Where there is no
// Fullscreen API (an iPhone's browser), there is no button.
import { hasTouch } from "./touch.js";

const play = document.getElementById("play");
const button = document.getElementById("fullscreen");

async function toggle() {
  if (document.fullscreenElement) return document.exitFullscreen();
  await play.requestFullscreen({ navigationUI: "hide" });
  if (hasTouch() && screen.orientation && screen.orientation.lock)
    await screen.orientation.lock("landscape").catch(() => {});
}

function showState() {
  const whole = document.fullscreenElement === play;
  button.textContent = whole ? "Leave fullscreen" : "Fullscreen";
  button.setAttribute("aria-pressed", String(whole));
}

export function watchFullscreen() {
  button.hidden = !document.fullscreenEnabled;
  button.addEventListener("click", () => { toggle().catch(() => {}); });
  document.addEventListener("fullscreenchange", showState);
  showState();
}
