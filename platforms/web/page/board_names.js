// A name checked in the page by the board's own rules before it is sent: 1 to 24 characters once
// put in Unicode's composed form (NFC), none of them invisible (a default-ignorable code point) or
// a control, format or separator character, and no space at either end. Names that look alike are
// the board's to tell apart; the page sends the composed form it checked.
const mostCharacters = 24;
const unseen = /[\p{Default_Ignorable_Code_Point}\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Noncharacter_Code_Point}]/u;

export const sentName = (name) => name.normalize("NFC");

// What is wrong with the name, in words for the player; "" when the board's rules take it.
export function nameProblem(name) {
  const composed = sentName(name);
  const count = Array.from(composed).length;
  if (count === 0) return "Write your name first: 1 to 24 characters.";
  if (count > mostCharacters) return `Your name is ${count} characters long; the board takes ${mostCharacters} at most.`;
  if (unseen.test(composed)) return "Your name holds a character that does not show (or a control character); leave it out.";
  if (/^\p{Zs}|\p{Zs}$/u.test(composed)) return "Your name may not start or end with a space.";
  return "";
}
