// Dungeons of the player's own: the two level files picked or dropped, or carried by a level link,
// played as the game reads any level; and the link that plays the one under way.
import { Module, levelFolder, refuse, startGame } from "./game.js";
import { levelFragment, levelOfFragment } from "./link_packing.js";
import { copyLink } from "./copy_link.js";
import { onLink } from "./address.js";

export const levelFileNames = ["walls1.dat", "pieces1.dat"];
let levelsLoaded = 0;

// The level's two files go into a folder of their own, so a game never reads half of one level
// and half of another. Each is text or bytes.
export function loadLevel(walls, pieces) {
  const folder = `/levels/${++levelsLoaded}`;
  Module.FS.mkdirTree(folder);
  Module.FS.writeFile(`${folder}/walls1.dat`, walls);
  Module.FS.writeFile(`${folder}/pieces1.dat`, pieces);
  document.getElementById("copy-level-link").hidden = false;
  document.getElementById("level-link").hidden = true;
  return startGame(folder);
}

// Both files must come out of the link whole, which a cut link's do not, and be the files its
// check was made of; what they hold the game's own reader then reads, as it reads files dropped.
async function openLevelLink(text) {
  const level = await levelOfFragment(text);
  if (level.damaged) return refuse("level-note", `The link's dungeon is cut short or damaged: ${level.damaged}.`);
  if (level.changed)
    return refuse("level-note", "The link's dungeon is not the one it was made of: its files do not match its check, so a character of it was changed.");
  document.getElementById("level-note").textContent = "Playing the linked dungeon.";
  return loadLevel(level.walls, level.pieces);
}

// Files picked or dropped: both level files are needed, by name, in any letter case.
export async function playOwnLevel(files) {
  const note = document.getElementById("level-note");
  const byName = new Map(Array.from(files, (file) => [file.name.toLowerCase(), file]));
  const missing = levelFileNames.filter((name) => !byName.has(name));
  if (missing.length > 0) {
    note.textContent = `Pick both level files; ${missing.join(" and ")} is missing.`;
    return;
  }
  const [walls, pieces] = await Promise.all(
    levelFileNames.map(async (name) => new Uint8Array(await byName.get(name).arrayBuffer())));
  note.textContent = "Playing your own dungeon.";
  await loadLevel(walls, pieces);
}

async function copyLevelLink() {
  const [walls, pieces] = levelFileNames.map((name) => Module.FS.readFile(`${levelFolder()}/${name}`));
  await copyLink("level-link", "level-note", await levelFragment(walls, pieces));
}

export function watchLevels() {
  onLink("level", openLevelLink);
  document.getElementById("copy-level-link").addEventListener("click", copyLevelLink);
  document.getElementById("level-files").addEventListener("change", (event) => playOwnLevel(event.target.files));
}
