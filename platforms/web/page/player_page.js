// A player's page, opened by a link #player=NAME (NAME percent-encoded) from any name on a
// board: their streak, longest streak, days played and games, their best game and their recent
// games, each a button that watches it. The figures are written in words, for a screen reader
// as much as for the eye; the name is the player's own text, shown as text.
import { liveMark, nameElement, watchGame } from "./board_games.js";

const element = (id) => document.getElementById(id);

const days = (count) => (count === 1 ? "1 day" : `${count} days`);

function gameText(game) {
  const fights = game.fights === 1 ? "1 fight won" : `${game.fights} fights won`;
  return `${game.day}: rank ${game.rank}, ${game.gold} gold, ${fights}, ${game.turns} turns, ${game.outcome}${liveMark(game)}`;
}

function figureItem(text) {
  const item = document.createElement("li");
  item.textContent = text;
  return item;
}

function gameItem(name, game) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = gameText(game);
  button.addEventListener("click", () => watchGame({ ...game, name }, element("player-note")));
  const item = document.createElement("li");
  item.append(button);
  return item;
}

// The link's text as the name it names; null when it is no text of percent-encoded UTF-8.
function nameOf(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null;
  }
}

function showRecord(record) {
  element("player-title").replaceChildren("The games of ", nameElement(record.name));
  element("player-figures").replaceChildren(
    figureItem(`Streak: ${record.streak === 0 ? "none now" : `${days(record.streak)} running`}`),
    figureItem(`Longest streak: ${days(record.longest_streak)}`),
    figureItem(`Days played: ${record.days}`),
    figureItem(`Games on the board: ${record.games}`));
  element("player-best").replaceChildren(gameItem(record.name, record.best));
  element("player-recent").replaceChildren(...record.recent.map((game) => gameItem(record.name, game)));
  element("player-games").hidden = false;
}

function troubleText(status) {
  if (status === 404) return "No games on the board under this name.";
  if (status === 400) return "That is no name a player can have on the board.";
  return "The board does not answer just now.";
}

export async function showPlayer(text) {
  const name = nameOf(text);
  element("player").hidden = false;
  element("player-games").hidden = true;
  element("player-figures").replaceChildren();
  element("player-title").replaceChildren(name === null ? "No such player" : nameElement(name));
  let status = 400;
  try {
    if (name !== null) {
      const response = await fetch(`api/players?name=${encodeURIComponent(name)}`, { cache: "no-store" });
      status = response.status;
      if (response.ok) showRecord(await response.json());
    }
  } catch {
    status = 0;
  }
  element("player-note").textContent = status === 200 ? "" : troubleText(status);
  element("player").scrollIntoView({ block: "start" });
  element("player-title").focus();
}
