// The page around the game: the terminal widget the web device draws in, the bytes typed into it,
// starting a game (again, or on a level of the player's own) and saying how the last one ended.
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
    255: "Broken off with Ctrl-C.",
  };

  const shippedLevel = "/share/vaultrun";
  const levelFileNames = ["walls1.dat", "pieces1.dat"];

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
    onRuntimeInitialized: () => startGame(shippedLevel),
  };

  let game = null;         // the running game's promise of its exit code
  let levelsLoaded = 0;

  function showFrame(bytes) {
    vaultrun.frameBytes.push(bytes.length);
    terminal.write(bytes, () => {
      vaultrun.frames += 1;
      if (vaultrun.firstFrameMs === null) vaultrun.firstFrameMs = performance.now();
    });
  }

  // Gives up the game under way, if any, and starts one on the level in this folder; resolves once
  // it has started.
  async function startGame(folder) {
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
    const started = new Promise((resolve) => { Module.vaultrunGameStarted = resolve; });
    game = Module.ccall("playVaultRun", "number", [], [], { async: true }).then((code) => {
      game = null;
      if (!Module.vaultrunRestartWanted) showEnding(code);
    });
    await started;
    terminal.focus();
  }

  function showEnding(code) {
    vaultrun.exitCode = code;
    document.getElementById("ending-text").textContent =
      `${endings[code] || "The game has ended."} (Exit code ${code}.)`;
    document.getElementById("ending").hidden = false;
    document.getElementById("play-again").focus();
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
    document.addEventListener("dragover", (event) => {
      event.preventDefault();
      document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      document.body.classList.remove("dragging");
      playOwnLevel(event.dataTransfer.files);
    });
  }

  openTerminal();
  watchControls();
  window.Module = Module;
})();
