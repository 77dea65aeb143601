// The demo dashboard's own script: fills the cards from data.json and wires the tools.
"use strict";

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function renderKpis(kpis) {
  const box = document.getElementById("kpis");
  for (const k of kpis) {
    const card = el("div", "kpi");
    card.append(el("div", "label", k.label), el("div", "value", k.value), el("span", "delta " + k.trend, k.delta));
    box.append(card);
  }
}

function renderBars(orders) {
  const box = document.getElementById("bars");
  const max = Math.max(...orders.map((o) => o[1]));
  for (const [day, count] of orders) {
    const bar = el("div", "bar");
    const fill = el("div", "fill" + (count < max * 0.75 ? " low" : ""));
    fill.style.height = Math.round((count / max) * 170) + "px";
    bar.append(el("span", "num", String(count)), fill, el("span", "day", day));
    box.append(bar);
  }
}

function renderActivity(items) {
  const box = document.getElementById("activity");
  for (const a of items) {
    const li = el("li");
    const text = el("span");
    text.append(el("strong", "", a.who), document.createTextNode(" " + a.what));
    li.append(el("span", "dot " + a.tone), text, el("span", "when", a.when));
    box.append(li);
  }
}

function tick() {
  const now = new Date();
  const hour = now.getHours();
  document.getElementById("greeting").textContent =
    (hour < 12 ? "Good morning" : hour < 18 ? "Good afternoon" : "Good evening") + ", Dana";
  document.getElementById("clock").textContent =
    now.toLocaleDateString(undefined, { weekday: "long", day: "numeric", month: "long" }) + " · " +
    now.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

document.getElementById("upload").addEventListener("change", (e) => {
  const names = Array.from(e.target.files).map((f) => f.name);
  document.getElementById("upload-status").textContent = names.length ? "Chosen: " + names.join(", ") : "No file chosen.";
});

document.getElementById("camera").addEventListener("click", async () => {
  const status = document.getElementById("camera-status");
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ video: true, audio: false });
    const video = document.getElementById("preview");
    video.srcObject = stream;
    video.hidden = false;
    status.textContent = "Camera is on.";
  } catch (error) {
    status.textContent = "No camera: " + (error.name || error);
  }
});

// Tells the demo server that the page has drawn, after the frame that shows it (tools/run-demo.sh waits
// for this before its screenshot).
function reportDrawn() {
  requestAnimationFrame(() => requestAnimationFrame(() => fetch("drawn", { method: "POST" }).catch(() => {})));
}

// Signed in through the sample identity provider (when the demo runs with it): who, and a way out.
const sessionShown = fetch("session.json")
  .then((r) => r.json())
  .then((session) => {
    if (!session.provider || !session.user) return;
    document.getElementById("user").textContent = session.user;
    const note = document.getElementById("session-note");
    note.append(el("br"), document.createTextNode("through login.demo-idp.test · "));
    const out = el("a", "", "Sign out");
    out.href = "/signout";
    note.append(out);
  })
  .catch(() => {});

tick();
setInterval(tick, 30000);
const dataShown = fetch("data.json")
  .then((r) => r.json())
  .then((data) => {
    renderKpis(data.kpis);
    renderBars(data.orders);
    renderActivity(data.activity);
    document.body.dataset.ready = "1";
  });
Promise.all([sessionShown, dataShown]).then(reportDrawn);
