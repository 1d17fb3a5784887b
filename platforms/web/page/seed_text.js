// A seed as a player writes it, in the page, its links and the dungeon editor, taken as the
// terminal's --seed takes it: a whole number 0 to 4294967295 in decimal digits only (no sign, no
// blanks). The number, or null for anything else.
export const largestSeed = 4294967295;

export function seedOf(text) {
  if (!/^[0-9]+$/.test(text)) return null;
  const seed = Number(text);
  return seed <= largestSeed ? seed : null;
}

export const notASeed = (text) => `The seed '${text}' is not a whole number 0 to ${largestSeed}.`;
