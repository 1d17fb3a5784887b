// The page around the game: the terminal widget the web device draws in, the bytes typed into it,
// starting a game (again, or on a level of the player's own), saying how the last one ended and
// offering its recording for saving, and replaying a recording the player gives.
// The game itself is the WebAssembly module loaded after this script; it reads what this script
// keeps on Module (the typed bytes, the level folder, whether to give up for a new game).
"use strict";

(() => {

  // The sixteen text colours of a PC on black. The terminal's own numbering swaps red and blue
  // against the PC's, and the game's frames use the terminal's.
  const theme = {
    background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
    brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
  };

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

  const damagedRecordingCode = 65;
  const shippedLevel = "/share/vaultrun";
  const levelFileNames = ["walls1.dat", "pieces1.dat"];
  // Every game played is recorded into the one file; a recording given to replay goes into the other.
  const playedRecording = "/recordings/played.vrr";
  const givenRecording = "/recordings/given.vrr";

  const terminal = new Terminal({
    cols: 80, rows: 25, scrollback: 0, theme, cursorBlink: false,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, monospace', fontSize: 16,
    customGlyphs: true, allowProposedApi: true,
  });

  // For the player and for tests: the widget, how the game ended (null while it runs), how many
  // frames it has shown since it started, and a way to play a level given as text.
  const vaultrun = {
    terminal, exitCode: null, frames: 0, renderer: "dom", firstFrameMs: null, frameBytes: [],
    loadLevel,
  };
  window.vaultrun = vaultrun;

  const Module = {
    vaultrunTyped: [],
    vaultrunLevelFolder: shippedLevel,
    vaultrunRestartWanted: false,
    vaultrunGameStarted: () => {},
    vaultrunShowFrame: showFrame,
    onRuntimeInitialized: () => {
      Module.FS.mkdirTree("/recordings");
      startGame(shippedLevel);
    },
  };

  let game = null;         // the running game's promise of its exit code
  let levelsLoaded = 0;
  let savedRecordingUrl = null;

  function showFrame(bytes) {
    vaultrun.frameBytes.push(bytes.length);
    terminal.write(bytes, () => {
      vaultrun.frames += 1;
      if (vaultrun.firstFrameMs === null) vaultrun.firstFrameMs = performance.now();
    });
  }

  // Gives up the game under way, if any, and starts one on the level in this folder, or the replay
  // of the given recording (by the name the player knows it by); resolves once it has started.
  async function startGame(folder, replayName = null) {
    if (game) {
      Module.vaultrunRestartWanted = true;
      await game;
    }
    Module.vaultrunRestartWanted = false;
    Module.vaultrunLevelFolder = folder;
    Module.vaultrunTyped.length = 0;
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
    terminal.focus();
  }

  function showEnding(code, replayName) {
    vaultrun.exitCode = code;
    const meaning = `${endings[code] || "The game has ended."} (Exit code ${code}.)`;
    document.getElementById("ending-text").textContent =
      replayName === null ? meaning : replayEnding(code, replayName, meaning);
    document.getElementById("recording-note").textContent = "";
    offerRecording(replayName === null);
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
  // and half of another. Each is text or bytes.
  function loadLevel(wallsText, piecesText) {
    const folder = `/levels/${++levelsLoaded}`;
    Module.FS.mkdirTree(folder);
    Module.FS.writeFile(`${folder}/walls1.dat`, wallsText);
    Module.FS.writeFile(`${folder}/pieces1.dat`, piecesText);
    return startGame(folder);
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

  // The largest whole-pixel font size at which the 80 x 25 cells fit the room beside the keys: the
  // size scaled from the present one, then smaller while it does not fit (cells round to pixels).
  // Each size costs the renderer a new set of glyphs, so few are tried.
  function fitScreen() {
    const room = document.getElementById("screen").getBoundingClientRect();
    const screen = terminal.element.querySelector(".xterm-screen");
    const fits = () => screen.offsetWidth <= room.width && screen.offsetHeight <= room.height;
    const scale = Math.min(room.width / screen.offsetWidth, room.height / screen.offsetHeight);
    terminal.options.fontSize = Math.max(6, Math.floor(terminal.options.fontSize * scale));
    while (!fits() && terminal.options.fontSize > 6) terminal.options.fontSize -= 1;
  }

  function openTerminal() {
    terminal.open(document.getElementById("screen"));
    try {
      const webgl = new WebglAddon.WebglAddon();
      webgl.onContextLoss(() => webgl.dispose());
      terminal.loadAddon(webgl);
      vaultrun.renderer = "webgl";
    } catch (error) {
      vaultrun.renderer = "dom";
    }
    fitScreen();
    window.addEventListener("resize", fitScreen);
    terminal.onData((data) => Module.vaultrunTyped.push(...new TextEncoder().encode(data)));
    terminal.focus();
  }

  function watchControls() {
    document.getElementById("play-again").addEventListener("click", () => startGame(Module.vaultrunLevelFolder));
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

  openTerminal();
  watchControls();
  window.Module = Module;
})();
