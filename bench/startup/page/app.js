// Fills the dashboard at DOMContentLoaded and reports three moments to the benchmark's server: the
// window's load event and the first two animation frames after it (the second one runs once the first
// frame after load has been produced).
"use strict";

function report(name) {
  navigator.sendBeacon("/beacon/" + name, String(performance.now()));
}

document.addEventListener("DOMContentLoaded", () => {
  const names = ["Ada", "Grace", "Linus", "Barbara", "Ken", "Margaret", "Dennis", "Frances"];
  const states = ["open", "review", "blocked", "done"];
  const cards = document.getElementById("cards");
  for (const [label, value] of [["Open", 240], ["In review", 61], ["Blocked", 9], ["Done this week", 132]]) {
    const card = document.createElement("div");
    card.className = "card";
    card.innerHTML = "<b>" + value + "</b>" + label;
    cards.append(card);
  }
  const rows = document.getElementById("rows");
  for (let i = 1; i <= 240; i++) {
    const row = rows.insertRow();
    const progress = (i * 37) % 100;
    row.innerHTML = "<td>" + i + "</td><td>Item " + i + " of the quarterly plan</td><td>" + names[i % 8] +
      "</td><td>" + states[i % 4] + "</td><td>2026-12-" + String((i % 28) + 1).padStart(2, "0") +
      "</td><td><div class=\"bar\" style=\"width:" + progress + "%\"></div></td>";
  }
});

window.addEventListener("load", () => {
  report("load");
  requestAnimationFrame(() => {
    report("raf1");
    requestAnimationFrame(() => report("raf2"));
  });
});
