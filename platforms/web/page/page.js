// The page around the game: the text screen drawn on a canvas in the page's own 8 x 16 font, the
// keys taken from the keyboard and the touch controls, starting a game (again, or on a level of the
// player's own), saying how the last one ended and offering its recording, replaying a recording
// the player gives, and the screen's text for assistive technology.
// The game itself is the WebAssembly module loaded after this script; it reads what this script
// keeps on Module (the keys, the level folder, whether to give up for a new game) and hands it the
// cells that changed.
import { glyphRows } from "./cp437_8x16.js";

{
  const columns = 80;
  const rows = 25;
  const cellWidth = 8;
  const cellHeight = 16;

  // The sixteen text colours of a PC, 0 black to 15 white, as 0xRRGGBB.
  const palette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];

  // What each way out of the game means, as the README's table of exit codes says it.
  const endings = {
    0: "The game is over: you quit, or you lost a fight and pressed a key.",
    2: "A level file is missing.",
    3: "The level folder is missing.",
    5: "A level file cannot be opened.",
    100: "A level file could not be read.",
    106: "A level file holds something that is not a whole number in range.",
    65: "The recording cannot be replayed.",
    255: "Broken off with Ctrl-C.",
  };

  // The kinds of input the web device takes (web_device.cpp numbers them alike).
  const typedCharacter = 1;
  const extendedKey = 2;
  const breakInput = 3;

  // The scan codes a PC keyboard gives after a 0 for the keys that have no character.
  const scanCodes = {
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134,
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80, PageDown: 81,
    Insert: 82, Delete: 83,
  };
  const controlCodes = { Enter: 13, Escape: 27, Backspace: 8 };

  const damagedRecordingCode = 65;
  const shippedLevel = "/share/vaultrun";
  const levelFileNames = ["walls1.dat", "pieces1.dat"];
  // Every game played is recorded into the one file; a recording given to replay goes into the other.
  const playedRecording = "/recordings/played.vrr";
  const givenRecording = "/recordings/given.vrr";

  // What the canvas shows: the glyph code and colour of every cell, and the picture at one pixel a
  // font pixel, which is copied to the canvas at the scale that fits.
  const screen = {
    codes: new Uint8Array(columns * rows).fill(32),
    colours: new Uint8Array(columns * rows).fill(7),
    picture: new ImageData(columns * cellWidth, rows * cellHeight),
    unscaled: document.createElement("canvas"),
    canvas: document.getElementById("canvas"),
    rowTexts: Array(rows).fill(" ".repeat(columns)),
    readable: Array(rows).fill(""),
    unsaid: [],
  };
  screen.unscaled.width = columns * cellWidth;
  screen.unscaled.height = rows * cellHeight;

  // For the player and for tests: how the game ended (null while it runs), how many frames it has
  // shown since it started, the bytes of each, when the first came, the cells as the canvas shows
  // them, and a way to play a level given as text.
  const vaultrun = { exitCode: null, frames: 0, firstFrameMs: null, frameBytes: [], cells, loadLevel };
  window.vaultrun = vaultrun;

  const Module = {
    vaultrunInput: [],
    vaultrunLevelFolder: shippedLevel,
    vaultrunRestartWanted: false,
    vaultrunGameStarted: () => {},
    vaultrunDrawCells: drawCells,
    vaultrunRowText: rowText,
    onRuntimeInitialized: () => {
      Module.FS.mkdirTree("/recordings");
      listDungeons();
      openAddress();
    },
  };

  let game = null;         // the running game's promise of its exit code
  let dungeons = [];       // the dungeons to choose from: name, folder, what it is, the hero's odds
  let levelsLoaded = 0;
  let savedRecordingUrl = null;

  // --- the screen ---

  // Cells as the web device hands them: row, column, glyph code, colour, four bytes each.
  function drawCells(bytes) {
    vaultrun.frameBytes.push(bytes.length);
    const pixels = new Uint32Array(screen.picture.data.buffer);
    const width = columns * cellWidth;
    for (let at = 0; at < bytes.length; at += 4) {
      const [row, column, code, colour] = bytes.subarray(at, at + 4);
      screen.codes[row * columns + column] = code;
      screen.colours[row * columns + column] = colour;
      const ink = opaque(palette[colour]);
      const paper = opaque(palette[0]);
      for (let y = 0; y < cellHeight; ++y) {
        const bits = glyphRows[code * cellHeight + y];
        const start = (row * cellHeight + y) * width + column * cellWidth;
        for (let x = 0; x < cellWidth; ++x) pixels[start + x] = bits & (0x80 >> x) ? ink : paper;
      }
    }
    present();
    announceUnsaid();
    vaultrun.frames += 1;
    if (vaultrun.firstFrameMs === null) vaultrun.firstFrameMs = performance.now();
  }

  // A colour as ImageData's bytes read on a little-endian machine: red first, then green, blue, alpha.
  function opaque(rgb) {
    return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
  }

  function present() {
    screen.unscaled.getContext("2d").putImageData(screen.picture, 0, 0);
    const context = screen.canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.drawImage(screen.unscaled, 0, 0, screen.canvas.width, screen.canvas.height);
  }

  function cells() {
    return Array.from({ length: rows }, (_, row) => Array.from({ length: columns }, (_, column) =>
      [screen.codes[row * columns + column], screen.colours[row * columns + column], 0]));
  }

  // The largest whole number of device pixels a font pixel that lets the screen fit its room, so
  // every glyph stays crisp; a room smaller than one device pixel a font pixel takes that anyway.
  function fitScreen() {
    const room = document.getElementById("screen").getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(room.width * ratio / (columns * cellWidth),
                                                  room.height * ratio / (rows * cellHeight))));
    screen.canvas.width = columns * cellWidth * scale;
    screen.canvas.height = rows * cellHeight * scale;
    screen.canvas.style.width = `${screen.canvas.width / ratio}px`;
    screen.canvas.style.height = `${screen.canvas.height / ratio}px`;
    present();
  }

  // --- the screen's text ---

  // The hidden text of the screen follows every row; the live region says a row's words only when
  // they changed, so a hero's step or a monster's, which redraw the map's lines, says nothing, while
  // the fight's narration, the status panel's new figures and the opening screens are read out,
  // a frame's rows in one go (the device hands over the rows before their cells).
  function rowText(row, text) {
    screen.rowTexts[row - 1] = text;
    document.getElementById("screen-text").textContent = screen.rowTexts.join("\n");
    const words = readableWords(text);
    if (words === screen.readable[row - 1]) return;
    screen.readable[row - 1] = words;
    if (words !== "") screen.unsaid.push(words);
  }

  // The runs of a row that hold words or figures: letters, digits, stops and blanks, two
  // letters together or a digit among them. The lines and blocks of a picture break a run, so
  // the hero's figure on the map (a lone Ω) says nothing.
  function readableWords(text) {
    return (text.match(/[\p{L}\p{N}][\p{L}\p{N}\p{P} ]*[\p{L}\p{N}\p{P}]/gu) || [])
      .filter((run) => /[\p{L}\p{N}]{2}|\p{N}/u.test(run)).map((run) => run.trim()).join("  ");
  }

  // The live region keeps the last few frames said, for a reader that comes late.
  function announceUnsaid() {
    if (screen.unsaid.length === 0) return;
    const region = document.getElementById("narration");
    const line = document.createElement("p");
    line.textContent = screen.unsaid.join("\n");
    screen.unsaid = [];
    region.append(line);
    while (region.childElementCount > 12) region.firstElementChild.remove();
  }

  // --- keys ---

  // The input a key event gives the game, as a terminal would: a character (the device turns it
  // into its code-page-437 code), a control code, an extended key, or the break; "swallowed" for
  // Ctrl-Z, which has nothing to suspend in a page; null for what the page leaves to the browser.
  function inputOfKey(event) {
    if (event.metaKey) return null;
    if (event.ctrlKey && !event.altKey) {
      const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
      if (letter === "c") return { kind: breakInput, value: 0 };
      if (letter === "z") return "swallowed";
      if (letter >= "a" && letter <= "z") return { kind: typedCharacter, value: letter.charCodeAt(0) - 96 };
      return null;
    }
    if (event.key in scanCodes) return { kind: extendedKey, value: scanCodes[event.key] };
    if (event.key in controlCodes) return { kind: typedCharacter, value: controlCodes[event.key] };
    // Alt with a key is nothing a PC game knows; AltGr (Ctrl and Alt together) types characters.
    if (event.altKey && !event.ctrlKey) return null;
    if (Array.from(event.key).length === 1) return { kind: typedCharacter, value: event.key.codePointAt(0) };
    return null;
  }

  function keyDown(event) {
    const control = event.target.closest && event.target.closest("input, button, a, select, textarea");
    if (control && (control.tagName === "INPUT" || event.key === "Enter" || event.key === " " || event.key === "Tab")) return;
    const input = inputOfKey(event);
    if (input === null) return;
    event.preventDefault();
    if (input !== "swallowed") Module.vaultrunInput.push(input);
  }

  // The touch controls give the keys they are named for; a tap on the screen is a key too, which
  // goes on from an opening screen and is no move in play.
  const touchInputs = {
    west: { kind: extendedKey, value: scanCodes.ArrowLeft },
    east: { kind: extendedKey, value: scanCodes.ArrowRight },
    north: { kind: extendedKey, value: scanCodes.ArrowUp },
    south: { kind: extendedKey, value: scanCodes.ArrowDown },
    enter: { kind: typedCharacter, value: 13 },
    quit: { kind: typedCharacter, value: "q".codePointAt(0) },
    yes: { kind: typedCharacter, value: "Y".codePointAt(0) },
    no: { kind: typedCharacter, value: "N".codePointAt(0) },
  };

  function watchTouch() {
    const touch = window.matchMedia("(pointer: coarse)").matches || "ontouchstart" in window;
    document.body.classList.toggle("touch", touch);
    document.getElementById("touch").hidden = !touch;
    for (const button of document.querySelectorAll("#touch button"))
      button.addEventListener("click", () => Module.vaultrunInput.push(touchInputs[button.dataset.input]));
    screen.canvas.addEventListener("click", () => Module.vaultrunInput.push(touchInputs.enter));
  }

  // --- games ---

  // Gives up the game under way, if any, and starts one on the level in this folder, or the replay
  // of the given recording (by the name the player knows it by); resolves once it has started.
  async function startGame(folder, replayName = null) {
    if (game) {
      Module.vaultrunRestartWanted = true;
      await game;
    }
    Module.vaultrunRestartWanted = false;
    Module.vaultrunLevelFolder = folder;
    Module.vaultrunInput.length = 0;
    vaultrun.exitCode = null;
    vaultrun.frames = 0;
    vaultrun.frameBytes = [];
    document.getElementById("ending").hidden = true;
    document.getElementById("recording-note").textContent =
      replayName === null ? "" : `Replaying ${replayName}; q or Esc stops it.`;
    const started = new Promise((resolve) => { Module.vaultrunGameStarted = resolve; });
    const run = replayName === null
      ? Module.ccall("playVaultRun", "number", ["string"], [playedRecording], { async: true })
      : Module.ccall("replayVaultRun", "number", ["string"], [givenRecording], { async: true });
    game = run.then((code) => {
      game = null;
      if (!Module.vaultrunRestartWanted) showEnding(code, replayName);
    });
    await started;
    document.getElementById("screen").focus();
  }

  // The page opens on the shipped dungeon, or on what a link in its address carries.
  async function openAddress() {
    const link = /^#(level|replay|dungeon)=(.*)$/s.exec(location.hash);
    if (link === null) return startGame(shippedLevel);
    if (link[1] === "dungeon") return openDungeon(decodeURIComponent(link[2]));
    return link[1] === "level" ? openLevelLink(link[2]) : openReplayLink(link[2]);
  }

  // --- the dungeons ---

  // The game lists them as `vaultrun --dungeons` does; it reads their files, so before any game.
  function listDungeons() {
    dungeons = Module.ccall("dungeonList", "string", ["string"], [shippedLevel]).split("\n").filter(Boolean)
      .map((line) => {
        const [name, folder, about, odds] = line.split("\t");
        return { name, folder, about, odds };
      });
    const choice = document.getElementById("dungeon");
    for (const dungeon of dungeons) choice.add(new Option(dungeon.name, dungeon.name));
    choice.addEventListener("change", () => { location.hash = `#dungeon=${choice.value}`; });
    showDungeon(dungeons[0]);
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
      return refuseLink("dungeon-note", `There is no dungeon called '${name}'; the dungeons are ${names}.`);
    }
    document.getElementById("dungeon-note").textContent = "";
    showDungeon(dungeon);
    return startGame(dungeon.folder);
  }

  function showEnding(code, replayName) {
    vaultrun.exitCode = code;
    const meaning = `${endings[code] || "The game has ended."} (Exit code ${code}.)`;
    document.getElementById("ending-text").textContent =
      replayName === null ? meaning : replayEnding(code, replayName, meaning);
    document.getElementById("recording-note").textContent = "";
    offerRecording(replayName === null);
    document.getElementById("copy-replay-link").hidden = replayName !== null;
    document.getElementById("replay-link").hidden = true;
    document.getElementById("replay-link-note").textContent = "";
    document.getElementById("ending").hidden = false;
    document.getElementById("play-again").focus();
  }

  // A replay ends as the recorded game did, or where the player stopped it, or (in the terminal's
  // words) where it went another way than the recording.
  function replayEnding(code, replayName, meaning) {
    if (Module._lastReplayStopped()) return `You stopped the replay of ${replayName}. (Exit code ${code}.)`;
    if (code === damagedRecordingCode) return `${replayName}: ${Module.UTF8ToString(Module._lastReplayProblem())}. (Exit code ${code}.)`;
    return `The replay of ${replayName} is over. ${meaning}`;
  }

  // The game just played, as a file to save, named by when it ended; a replay offers none.
  function offerRecording(offered) {
    const link = document.getElementById("save-recording");
    if (savedRecordingUrl) URL.revokeObjectURL(savedRecordingUrl);
    savedRecordingUrl = null;
    link.hidden = !offered;
    if (!offered) return;
    const bytes = Module.FS.readFile(playedRecording);
    savedRecordingUrl = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const now = new Date();
    const two = (n) => String(n).padStart(2, "0");
    link.href = savedRecordingUrl;
    link.download = `vaultrun-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
      `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.vrr`;
  }

  // What is wrong with the recording in this file, in the terminal's words; "" when nothing is. The
  // game under way may be asleep: ccall would wait for it to end, so the call is made straight.
  function recordingProblem(path) {
    const size = Module.lengthBytesUTF8(path) + 1;
    const pathInMemory = Module._malloc(size);
    Module.stringToUTF8(path, pathInMemory, size);
    const problem = Module.UTF8ToString(Module._recordingProblem(pathInMemory));
    Module._free(pathInMemory);
    return problem;
  }

  // A recording picked or dropped replays when the game's reader takes it; else the player is told,
  // in the reader's words, what is wrong with it, and the game under way goes on.
  async function replayRecording(file) {
    Module.FS.writeFile(givenRecording, new Uint8Array(await file.arrayBuffer()));
    const problem = recordingProblem(givenRecording);
    if (problem !== "") {
      document.getElementById("recording-note").textContent = `${file.name}: ${problem}`;
      return;
    }
    await startGame(Module.vaultrunLevelFolder, file.name);
  }

  // The level's two files go into a folder of their own, so a game never reads half of one level
  // and half of another. Each is text or bytes. A dungeon of the player's own can be linked.
  function loadLevel(wallsText, piecesText) {
    const folder = `/levels/${++levelsLoaded}`;
    Module.FS.mkdirTree(folder);
    Module.FS.writeFile(`${folder}/walls1.dat`, wallsText);
    Module.FS.writeFile(`${folder}/pieces1.dat`, piecesText);
    document.getElementById("copy-level-link").hidden = false;
    document.getElementById("level-link").hidden = true;
    return startGame(folder);
  }

  // --- links ---

  // A link carries a dungeon or a game in its fragment: "#level=" and the level's two files
  // (walls1.dat, a ".", pieces1.dat), or "#replay=" and a recording, each file compressed with raw
  // deflate and written in base64url without padding (the README tells the layout).

  async function streamed(bytes, transform) {
    const chunks = [];
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    let whole = true;
    try {
      for (let part; !(part = await reader.read()).done;) chunks.push(part.value);
    } catch {
      whole = false;
    }
    return { bytes: new Uint8Array(await new Blob(chunks).arrayBuffer()), whole };
  }

  async function linkPart(bytes) {
    const { bytes: packed } = await streamed(bytes, new CompressionStream("deflate-raw"));
    let text = "";
    for (let at = 0; at < packed.length; at += 0x8000) text += String.fromCharCode(...packed.subarray(at, at + 0x8000));
    return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // A part of a link unpacked as far as it is sound: up to a character that is no base64url, and
  // up to where the deflate stream breaks off; whole says whether it went to the end.
  async function unpackedPart(text) {
    const sound = /^[A-Za-z0-9_-]*/.exec(text)[0];
    const usable = sound.slice(0, sound.length - (sound.length % 4 === 1 ? 1 : 0));
    const binary = atob(usable.replace(/-/g, "+").replace(/_/g, "/"));
    const unpacked = await streamed(Uint8Array.from(binary, (c) => c.charCodeAt(0)), new DecompressionStream("deflate-raw"));
    return { bytes: unpacked.bytes, whole: unpacked.whole && usable === text };
  }

  const pageAddress = () => location.href.replace(/#.*$/s, "");

  // The recording as far as the link holds it goes to the recording's reader, which says in its
  // own words what is wrong with a cut or damaged one; then nothing plays.
  async function openReplayLink(text) {
    const { bytes } = await unpackedPart(text);
    Module.FS.writeFile(givenRecording, bytes);
    const problem = recordingProblem(givenRecording);
    if (problem !== "") return refuseLink("recording-note", `The link's recording: ${problem}`);
    return startGame(shippedLevel, "the linked game");
  }

  // Both files must come out of the link whole, which a cut link's do not; what they hold the
  // game's own reader then reads, as it reads files dropped on the page.
  async function openLevelLink(text) {
    const parts = text.split(".");
    const files = await Promise.all(parts.map(unpackedPart));
    const broken = levelFileNames.filter((_, i) => !(files[i] && files[i].whole));
    if (parts.length !== 2 || broken.length > 0)
      return refuseLink("level-note", `The link's dungeon is cut short or damaged: ${broken.join(" and ") || "it has more than two parts"}.`);
    document.getElementById("level-note").textContent = "Playing the linked dungeon.";
    return loadLevel(files[0].bytes, files[1].bytes);
  }

  // Nothing plays; the player may start the shipped dungeon.
  function refuseLink(noteId, why) {
    document.getElementById(noteId).textContent = why;
    document.getElementById("ending-text").textContent = why;
    document.getElementById("ending").hidden = false;
  }

  // The link is shown to be copied by hand where the clipboard is not to be had.
  async function copyLink(linkId, noteId, fragment) {
    const field = document.getElementById(linkId);
    field.value = `${pageAddress()}${fragment}`;
    field.hidden = false;
    field.select();
    const note = document.getElementById(noteId);
    try {
      await navigator.clipboard.writeText(field.value);
      note.textContent = "The link is copied.";
    } catch {
      note.textContent = "Copy the link from the box.";
    }
  }

  async function copyReplayLink() {
    const fragment = `#replay=${await linkPart(Module.FS.readFile(playedRecording))}`;
    await copyLink("replay-link", "replay-link-note", fragment);
  }

  async function copyLevelLink() {
    const [walls, pieces] = await Promise.all(levelFileNames.map((name) => linkPart(Module.FS.readFile(`${Module.vaultrunLevelFolder}/${name}`))));
    await copyLink("level-link", "level-note", `#level=${walls}.${pieces}`);
  }

  // Files dropped: one that is no level file is a recording.
  function filesDropped(files) {
    if (files.length === 1 && !levelFileNames.includes(files[0].name.toLowerCase())) return replayRecording(files[0]);
    return playOwnLevel(files);
  }

  // Files picked or dropped: both level files are needed, by name, in any letter case.
  async function playOwnLevel(files) {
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

  function watchControls() {
    document.addEventListener("keydown", keyDown);
    document.getElementById("play-again").addEventListener("click", () => startGame(Module.vaultrunLevelFolder));
    document.getElementById("copy-replay-link").addEventListener("click", copyReplayLink);
    document.getElementById("copy-level-link").addEventListener("click", copyLevelLink);
    window.addEventListener("hashchange", openAddress);
    document.getElementById("level-files").addEventListener("change", (event) => playOwnLevel(event.target.files));
    // Emptied once read, so the same recording can be picked again to watch it once more.
    document.getElementById("recording-file").addEventListener("change", (event) => {
      const [file] = event.target.files;
      event.target.value = "";
      if (file) replayRecording(file);
    });
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dragging");
      filesDropped(event.dataTransfer.files);
    });
  }

  // A page opened from disk has no site to keep.
  function keepSiteOffline() {
    if ("serviceWorker" in navigator && location.protocol.startsWith("http")) navigator.serviceWorker.register("service_worker.js");
  }

  watchTouch();
  watchControls();
  keepSiteOffline();
  fitScreen();
  window.addEventListener("resize", fitScreen);
  window.Module = Module;
}
