// Files dragged onto the page: both level files are a dungeon to play, one that is no level file a
// recording to replay.
import { levelFileNames, playOwnLevel } from "./levels.js";
import { replayRecording } from "./recordings.js";

function filesDropped(files) {
  if (files.length === 1 && !levelFileNames.includes(files[0].name.toLowerCase())) return replayRecording(files[0]);
  return playOwnLevel(files);
}

export function watchDrops() {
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
