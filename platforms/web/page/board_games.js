// What the board's views share: a name shown as text of its own, the link to its player's page,
// the mark of a game played live, and a game of the board watched in the page.
import { replayRecording } from "./recordings.js";

// A name as a piece of text of its own: a name written right to left does not turn the words
// around it.
export function nameElement(name) {
  const isolated = document.createElement("bdi");
  isolated.textContent = name;
  return isolated;
}

// A game whose moves reached the board as they were played says so after its outcome.
export const liveMark = (game) => (game.live === true ? ", played live" : "");

export function playerLink(name) {
  const link = document.createElement("a");
  link.href = `#player=${encodeURIComponent(name)}`;
  link.className = "player-link";
  link.append("Games of ", nameElement(name));
  return link;
}

// The recording as it was sent, replayed as a recording the player picked is; a trouble is told
// in the note given.
export async function watchGame(game, note) {
  try {
    const response = await fetch(`api/games/${game.id}.vrr`);
    if (!response.ok) throw new Error(`answered ${response.status}`);
    note.textContent = "";
    // The replay's notes are text: the name goes in isolated by its marks (U+2068 to U+2069).
    await replayRecording(new File([await response.arrayBuffer()], `\u2068${game.name}\u2069's game`));
  } catch {
    note.replaceChildren(nameElement(game.name), "'s game could not be fetched from the board.");
  }
}
