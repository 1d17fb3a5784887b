// The dungeons to choose from, listed as `vaultrun --dungeons` lists them with the hero's odds,
// each played by choosing it or by its link #dungeon=NAME.
import { Module, refuse, shippedLevel, startGame } from "./game.js";
import { onLink } from "./address.js";

let dungeons = [];  // name, folder, what it is, the hero's odds

// The game lists them; it reads their files, so before any game.
export function listDungeons() {
  dungeons = Module.ccall("dungeonList", "string", ["string"], [shippedLevel]).split("\n").filter(Boolean)
    .map((line) => {
      const [name, folder, about, odds] = line.split("\t");
      return { name, folder, about, odds };
    });
  const choice = document.getElementById("dungeon");
  for (const dungeon of dungeons) choice.add(new Option(dungeon.name, dungeon.name));
  choice.addEventListener("change", () => { location.hash = `#dungeon=${choice.value}`; });
  showDungeon(dungeons[0]);
  onLink("dungeon", (text) => openDungeon(decodeURIComponent(text)));
}

function showDungeon(dungeon) {
  document.getElementById("dungeon").value = dungeon.name;
  document.getElementById("dungeon-about").textContent = `${dungeon.about}. ${dungeon.odds}.`;
  document.getElementById("dungeon-link").href = `#dungeon=${dungeon.name}`;
}

// A dungeon by its name, as `vaultrun --dungeon NAME` plays it; another name plays nothing.
function openDungeon(name) {
  const dungeon = dungeons.find((known) => known.name === name);
  if (!dungeon) {
    const names = dungeons.map((known) => known.name).join(", ");
    return refuse("dungeon-note", `There is no dungeon called '${name}'; the dungeons are ${names}.`);
  }
  document.getElementById("dungeon-note").textContent = "";
  showDungeon(dungeon);
  return startGame(dungeon.folder);
}
