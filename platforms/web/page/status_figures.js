// The status panel's figures as text of the page's own size, for an upright phone, where the
// 80-column screen across its width makes the panel's letters too small to read: the hit points,
// armour, weapon and gold as the screen's rows show them, under the screen. Only where the page
// shows it (page.css); a screen reader has them from the screen's rows already.
const figures = /(Hit Pts|Armor|Weapon|Gold): *(\d+)/g;

export function showStatusFigures(rowTexts) {
  const found = Array.from(rowTexts.join("\n").matchAll(figures), ([, name, value]) => `${name}: ${value}`);
  const shown = document.getElementById("status-figures");
  const text = found.join("   ");
  if (shown.textContent !== text) shown.textContent = text;
}
