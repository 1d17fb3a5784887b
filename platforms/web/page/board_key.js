// The player's key for the daily board, which makes a name the player's there: made in the browser
// the first time and kept in its storage, which is the origin's own. A key travels with its
// player: shown here to be copied, and one brought from another browser (or from `vaultrun
// --board-key URL`) pasted in to take its place; the key it replaces is shown, so that no name
// is lost by it. A board that names its own origin (in api/health) is where keys are kept: a page
// reached at another address says so.
const playerKeyKey = "vaultrun-board-key";
const element = (id) => document.getElementById(id);
const isKey = (text) => /^[0-9a-f]{64}$/.test(text);

// The key kept; a new one made where none is. Where the browser keeps nothing, or holds something
// else under it, there is no key and the game claims no name: a key that could not be kept would
// lose the name it claimed.
export function playerKey() {
  try {
    const kept = localStorage.getItem(playerKeyKey);
    if (kept !== null) return isKey(kept) ? kept : null;
    const bytes = crypto.getRandomValues(new Uint8Array(32));
    const key = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
    localStorage.setItem(playerKeyKey, key);
    return localStorage.getItem(playerKeyKey) === key ? key : null;
  } catch {
    return null;
  }
}

async function showKey() {
  const key = playerKey();
  const note = element("board-key-note");
  if (key === null) {
    note.textContent = "This browser keeps no key for the board (its storage is refused or holds something else).";
    return;
  }
  const field = element("board-key-text");
  field.value = key;
  field.hidden = false;
  field.select();
  try {
    await navigator.clipboard.writeText(key);
    note.textContent = "Your key is copied. Keep it as you keep a password: whoever has it has your name.";
  } catch {
    note.textContent = "Copy your key from the box. Keep it as you keep a password: whoever has it has your name.";
  }
}

function useKey() {
  const given = element("board-key-given").value.trim().toLowerCase();
  const note = element("board-key-note");
  if (!isKey(given)) {
    note.textContent = "A key is 64 hexadecimal digits (0 to 9, a to f), as the page shows it or vaultrun --board-key prints it.";
    return;
  }
  let before = null;
  try {
    before = localStorage.getItem(playerKeyKey);
    localStorage.setItem(playerKeyKey, given);
    if (localStorage.getItem(playerKeyKey) !== given) throw new Error("not kept");
  } catch {
    note.textContent = "This browser cannot keep the key (its storage is refused).";
    return;
  }
  element("board-key-given").value = "";
  element("board-key-text").hidden = true;
  note.textContent = before !== null && before !== given && isKey(before)
    ? `This key is yours here now. The key it replaces was ${before}: keep it if a name was yours by it.`
    : "This key is yours here now.";
}

// The board's own origin, when it names one that is not this page's.
export function watchPlayerKey(origin) {
  element("board-key").hidden = false;
  if (typeof origin === "string" && origin !== location.origin)
    element("board-key-elsewhere").textContent = `This board's own address is ${origin}: the key a browser made there is the one that holds your name; bring it here.`;
  element("board-key-show").addEventListener("click", showKey);
  element("board-key-use").addEventListener("click", useKey);
}
