// Today as the daily dungeon counts it, the same day for everyone: the player's date in UTC,
// written YYYY-MM-DD.
export const today = () => new Date().toISOString().slice(0, 10);
