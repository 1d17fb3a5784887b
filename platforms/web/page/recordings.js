// Recordings: the game just played offered as a file to save and as a link that replays it; a
// recording the player picks or drops, or a link carries, replayed when the game's reader takes
// it, and else refused in the reader's own words while the game under way goes on.
import { Module, answerNow, givenRecording, onGameEnded, playedRecording, refuse, shippedLevel, startGame } from "./game.js";
import { packed, unpacked } from "./link_packing.js";
import { copyLink } from "./copy_link.js";
import { onLink } from "./address.js";

let savedRecordingUrl = null;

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

function offerAfterGame(code, replayName) {
  offerRecording(replayName === null);
  document.getElementById("copy-replay-link").hidden = replayName !== null;
  document.getElementById("replay-link").hidden = true;
  document.getElementById("replay-link-note").textContent = "";
}

// What is wrong with the recording in this file, in the terminal's words; "" when nothing is. The
// game under way may be asleep.
const recordingProblem = (path) => answerNow("recordingProblem", path);

export async function replayRecording(file) {
  Module.FS.writeFile(givenRecording, new Uint8Array(await file.arrayBuffer()));
  const problem = recordingProblem(givenRecording);
  if (problem !== "") {
    document.getElementById("recording-note").textContent = `${file.name}: ${problem}`;
    return;
  }
  await startGame(Module.vaultrunLevelFolder, file.name);
}

// The recording as far as the link holds it goes to the recording's reader, which says in its own
// words what is wrong with a cut or damaged one; then nothing plays.
async function openReplayLink(text) {
  const { bytes } = await unpacked(text);
  Module.FS.writeFile(givenRecording, bytes);
  const problem = recordingProblem(givenRecording);
  if (problem !== "") return refuse("recording-note", `The link's recording: ${problem}`);
  return startGame(shippedLevel, "the linked game");
}

async function copyReplayLink() {
  await copyLink("replay-link", "replay-link-note", `#replay=${await packed(Module.FS.readFile(playedRecording))}`);
}

export function watchRecordings() {
  onGameEnded(offerAfterGame);
  onLink("replay", openReplayLink);
  document.getElementById("copy-replay-link").addEventListener("click", copyReplayLink);
  // Emptied once read, so the same recording can be picked again to watch it once more.
  document.getElementById("recording-file").addEventListener("change", (event) => {
    const [file] = event.target.files;
    event.target.value = "";
    if (file) replayRecording(file);
  });
}
