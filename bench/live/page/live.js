// A dashboard that keeps itself up to date, as real ones do: the table is rendered anew every second, the
// chart redrawn every 3 s, figures fetched every 5 s and the camera picture swapped every 2 s. Input comes
// from the benchmark (a click into the filter, a few keys, a scroll). Beacons tell the benchmark's server
// when the page has loaded and produced its first frame.
"use strict";

const names = ["Ada", "Grace", "Linus", "Barbara", "Ken", "Margaret", "Dennis", "Frances"];
const states = ["open", "review", "blocked", "done"];
let tick = 0;
let history = [];
let figures = {open: 240, review: 61, blocked: 9, done: 132};

function report(name) {
  navigator.sendBeacon("/beacon/" + name, String(performance.now()));
}

// A small deterministic generator, so every run of the page does the same work.
let seed = 1;
function random() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}

function renderCards() {
  const labels = [["Open", "open"], ["In review", "review"], ["Blocked", "blocked"], ["Done this week", "done"]];
  document.getElementById("cards").innerHTML =
    labels.map(([label, key]) => "<div class=\"card\"><b>" + figures[key] + "</b>" + label + "</div>").join("");
}

function renderTable() {
  const filter = document.getElementById("filter").value.toLowerCase();
  const html = [];
  let shown = 0;
  for (let i = 1; i <= 40; i++) {
    const owner = names[(i + tick) % 8];
    const item = "Item " + i + " of the quarterly plan";
    if (filter && !(item + " " + owner).toLowerCase().includes(filter))
      continue;
    const latency = Math.round(20 + random() * 180);
    const load = Math.round(random() * 100);
    html.push("<tr><td>" + i + "</td><td>" + item + "</td><td>" + owner + "</td><td>" + states[(i + tick) % 4] +
      "</td><td" + (latency > 180 ? " class=\"bad\"" : "") + ">" + latency + " ms</td><td><div class=\"bar\" " +
      "style=\"width:" + load + "%\"></div></td></tr>");
    shown++;
  }
  document.getElementById("rows").innerHTML = html.join("");
  document.getElementById("summary").textContent = shown + " of 40 items";
  document.getElementById("clock").textContent = new Date().toISOString().slice(11, 19);
}

function drawChart() {
  const canvas = document.getElementById("chart");
  const context = canvas.getContext("2d");
  history.push(200 + random() * 800);
  if (history.length > 60)
    history.shift();
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.strokeStyle = "#e3e7ef";
  for (let y = 20; y < canvas.height; y += 40) {
    context.beginPath();
    context.moveTo(0, y);
    context.lineTo(canvas.width, y);
    context.stroke();
  }
  context.beginPath();
  context.moveTo(0, canvas.height);
  history.forEach((value, i) => context.lineTo(i * canvas.width / 59, canvas.height - value / 5));
  context.lineTo((history.length - 1) * canvas.width / 59, canvas.height);
  context.closePath();
  context.fillStyle = "rgba(61, 123, 224, 0.25)";
  context.fill();
  context.strokeStyle = "#3d7be0";
  context.lineWidth = 2;
  context.stroke();
}

async function fetchFigures() {
  try {
    const response = await fetch("/data.json", {cache: "no-store"});
    figures = await response.json();
    renderCards();
  } catch (error) {
    // The next fetch tries again.
  }
}

let picture = 0;
function swapPicture() {
  picture = (picture + 1) % 4;
  document.getElementById("picture").src = "/picture/" + picture + ".png";
}

document.addEventListener("DOMContentLoaded", () => {
  renderCards();
  renderTable();
  for (let i = 0; i < 60; i++)
    history.push(200 + random() * 800);
  drawChart();
  document.getElementById("filter").addEventListener("input", renderTable);
  setInterval(() => { tick++; renderTable(); }, 1000);
  setInterval(drawChart, 3000);
  setInterval(fetchFigures, 5000);
  setInterval(swapPicture, 2000);
});

window.addEventListener("load", () => {
  report("load");
  requestAnimationFrame(() => {
    report("raf1");
    requestAnimationFrame(() => report("raf2"));
  });
});
