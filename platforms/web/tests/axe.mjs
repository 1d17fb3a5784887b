// axe-core, as the page's lock file pins it, run in the page under test: the rules of WCAG 2.0,
// 2.1 and 2.2 at levels A and AA, and axe's best practices. What it finds, one line a fault.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

// Evaluated by the browser's debugger rather than put in as a script tag, which the page's own
// Content-Security-Policy rightly blocks.
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const tags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"];

export async function axeViolations(page) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate((values) => window.axe.run(document, { runOnly: { type: "tag", values } })
    .then((results) => results.violations.map((found) =>
      `${found.id} (${found.impact}): ${found.help} at ${found.nodes.map((node) => node.target.join(" ")).join(", ")}`)), tags);
  return violations;
}
