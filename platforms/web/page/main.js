// The page around the game, put together: the screen and its text, the keys and touch controls,
// the fullscreen button, the dungeons to choose from (of seeds and the day's too), levels and
// recordings of the player's own, the links in the address, the offline copy, the hall of fame and
// the daily board where the page's server keeps one. Each is a module of its own; this one starts them
// in order, and then the game once its module (vaultrun.js, loaded beside this) has started.
import { cells, frameCount, watchScreenSize } from "./screen.js";
import { lastExitCode, onModuleReady, startWhenReady, startedGames, watchPlayAgain } from "./game.js";
import { watchKeys } from "./keys.js";
import { watchTouch } from "./touch.js";
import { watchFullscreen } from "./fullscreen.js";
import { listDungeons } from "./dungeons.js";
import { currentDungeon, laySeed, watchSeeds } from "./seeds.js";
import { loadLevel, watchLevels } from "./levels.js";
import { watchRecordings } from "./recordings.js";
import { watchDrops } from "./dropped_files.js";
import { openAddress, watchAddress } from "./address.js";
import { keepSiteOffline } from "./offline.js";
import { watchBoard } from "./board.js";
import { readKeptGames, watchHallOfFame } from "./hall_of_fame.js";
import { watchLive } from "./live.js";

// For the player and for tests: how the game ended (null while it runs), how many games have
// started since the page opened, how many frames the last has shown since it started, the bytes of
// each, when the first came, the cells as the canvas shows them, a way to play a level given as
// text, and the seeds' dungeons (the one under way, and a seed's laid). The site sends the page's
// modules as one script, so this is where they can be reached.
window.vaultrun = {
  get exitCode() { return lastExitCode(); },
  get gamesStarted() { return startedGames(); },
  get frames() { return frameCount.frames; },
  get firstFrameMs() { return frameCount.firstFrameMs; },
  get frameBytes() { return frameCount.frameBytes; },
  cells,
  loadLevel,
  currentDungeon,
  laySeed,
};

watchTouch();
watchKeys();
watchPlayAgain();
watchLevels();
watchRecordings();
watchDrops();
watchAddress();
watchFullscreen();
keepSiteOffline();
watchBoard();
watchLive();
watchScreenSize();
onModuleReady(listDungeons);
onModuleReady(watchSeeds);
watchHallOfFame();
// The kept games are listed before the first game, as listing them replays them.
onModuleReady(() => readKeptGames().finally(openAddress));
startWhenReady();
