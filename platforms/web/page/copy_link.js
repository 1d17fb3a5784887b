// A link of the page's own, to be copied: to the clipboard, and shown in its box to be copied by
// hand where the clipboard is not to be had.
const pageAddress = () => location.href.replace(/#.*$/s, "");

export async function copyLink(linkId, noteId, fragment) {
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
