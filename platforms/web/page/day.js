// The day as the daily dungeon counts it, the same day for everyone: a date in UTC, written
// YYYY-MM-DD. Today, the day of a moment, and the days either side of one.
const oneDay = 86400000;

export const dayOf = (moment) => new Date(moment).toISOString().slice(0, 10);
// A Date made without a time, as the page's tests fix today by it.
export const today = () => new Date().toISOString().slice(0, 10);
export const dayAfter = (day) => dayOf(Date.parse(`${day}T00:00:00Z`) + oneDay);
export const dayBefore = (day) => dayOf(Date.parse(`${day}T00:00:00Z`) - oneDay);
