// The inspector page: asks the player about its scene between frames and shows its log and
// frame times as they stream in. Every request carries the run's token.
'use strict';

const token = '%TOKEN%';
const $ = (id) => document.getElementById(id);
const state = { selected: null, collapsed: new Set(), tree: null, frames: [], log: [], history: [], back: 0 };

async function api(path, body) {
  const opts = { headers: { 'X-Brix-Token': token } };
  if (body !== undefined) {
    opts.method = 'POST';
    opts.headers['Content-Type'] = 'application/json';
    opts.body = JSON.stringify(body);
  }
  const res = await fetch(path, opts);
  if (!res.ok) {
    let why = res.statusText;
    try { why = (await res.json()).error || why; } catch (e) { /* not JSON */ }
    throw new Error(why);
  }
  return res;
}

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function status(text, bad) {
  $('status').textContent = text;
  $('status').className = bad ? 'bad' : '';
}

// ---- scene tree ----
function matches(node, q) {
  return node.name.toLowerCase().includes(q) || node.kinds.some((k) => k.toLowerCase().includes(q));
}

function renderNode(node, q) {
  const kids = node.children.map((c) => renderNode(c, q)).filter(Boolean);
  if (q && !matches(node, q) && kids.length === 0) return null;
  const wrap = el('div');
  const row = el('div', 'node' + (node.live ? '' : ' inactive') + (node.id === state.selected ? ' selected' : ''));
  row.dataset.id = node.id;
  const open = q || !state.collapsed.has(node.id);
  row.append(el('span', 'toggle', node.children.length ? (open ? '▾' : '▸') : ''));
  row.append(el('span', 'name', node.name));
  row.append(el('span', 'kinds', node.kinds.filter((k) => k !== 'Transform' && k !== 'LayoutRect').join(' ')));
  row.querySelector('.toggle').onclick = (ev) => {
    ev.stopPropagation();
    if (state.collapsed.has(node.id)) state.collapsed.delete(node.id); else state.collapsed.add(node.id);
    drawTree();
  };
  row.onclick = () => select(node.id);
  wrap.append(row);
  if (kids.length && open) {
    const box = el('div', 'children');
    box.append(...kids);
    wrap.append(box);
  }
  return wrap;
}

function drawTree() {
  if (!state.tree) return;
  const q = $('search').value.trim().toLowerCase();
  const box = $('tree');
  box.replaceChildren();
  for (const scene of state.tree.scenes) {
    if (scene.roots.length === 0) continue;
    box.append(el('div', 'hint', scene.name));
    for (const r of scene.roots) {
      const n = renderNode(r, q);
      if (n) box.append(n);
    }
  }
}

async function refreshTree() {
  try {
    state.tree = await (await api('/api/tree')).json();
    $('frame-count').textContent = state.tree.frame;
    drawTree();
  } catch (e) {
    status('tree: ' + e.message, true);
  }
}

// ---- selected object ----
async function select(id) {
  state.selected = id;
  drawTree();
  await refreshObject(true);
}

// Floats travel as doubles: shown with the digits a float holds.
function fieldText(f) {
  if (f.type === 'string') return f.value ?? '';
  return JSON.stringify(f.value, (k, v) => (typeof v === 'number' && !Number.isInteger(v) ? Number(v.toPrecision(7)) : v));
}

function fieldInput(obj, comp, f) {
  let input;
  const send = async (value) => {
    row.classList.remove('error');
    try {
      const res = await api('/api/set', { id: obj.id, component: comp.index, field: f.name, value });
      drawObject(await res.json());
      status('set ' + comp.kind + '.' + f.name);
    } catch (e) {
      row.classList.add('error');
      row.title = e.message;
      status(e.message, true);
    }
  };
  if (f.type === 'bool') {
    input = el('input');
    input.type = 'checkbox';
    input.checked = !!f.value;
    input.onchange = () => send(input.checked);
  } else if (f.type === 'enum') {
    input = el('select');
    for (const v of f.values) input.append(new Option(v, v, false, v === f.value));
    input.onchange = () => send(input.value);
  } else {
    input = el('input');
    input.type = 'text';
    input.value = fieldText(f);
    input.onkeydown = (ev) => {
      if (ev.key !== 'Enter') return;
      if (f.type === 'string') return send(input.value);
      try { send(JSON.parse(input.value)); } catch (e) { row.classList.add('error'); status('not JSON: ' + e.message, true); }
    };
  }
  input.disabled = !f.editable;
  input.dataset.field = comp.kind + '.' + f.name;
  const row = el('div', 'field');
  row.append(el('span', 'name', f.name), el('span', 'type', f.type), input);
  return row;
}

function drawObject(obj) {
  const box = $('object');
  box.replaceChildren();
  const head = el('div');
  const active = el('input');
  active.type = 'checkbox';
  active.checked = obj.active;
  active.id = 'object-active';
  active.onchange = async () => {
    try { drawObject(await (await api('/api/active', { id: obj.id, active: active.checked })).json()); } catch (e) { status(e.message, true); }
  };
  head.append(active, el('b', '', ' ' + obj.name), el('span', 'hint', '  ' + obj.path));
  box.append(head);
  for (const comp of obj.components) {
    const c = el('div', 'component');
    c.dataset.kind = comp.kind;
    c.append(el('h3', '', comp.kind + (comp.enabled === false ? ' (disabled)' : '')));
    if (comp.note) c.append(el('div', 'hint', comp.note));
    for (const f of comp.fields) c.append(fieldInput(obj, comp, f));
    box.append(c);
  }
}

async function refreshObject(force) {
  if (state.selected === null) return;
  // Never under the user's typing: asked before the answer comes, and again when it has.
  const typing = () => document.activeElement && $('object').contains(document.activeElement);
  if (!force && typing()) return;
  const asked = state.selected;
  try {
    const obj = await (await api('/api/object?id=' + asked)).json();
    if (asked === state.selected && (force || !typing())) drawObject(obj);
  } catch (e) {
    if (asked === state.selected) $('object').replaceChildren(el('p', 'hint', e.message));
  }
}

// ---- picture ----
async function picture() {
  try {
    const res = await api('/api/picture?id=' + (state.selected ?? 0));
    const rect = (res.headers.get('X-Brix-Rect') || '').split(',').map(Number);
    const img = new Image();
    img.src = URL.createObjectURL(await res.blob());
    await img.decode();
    const c = $('picture');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    if (rect.length === 4 && rect.every(Number.isFinite)) {
      g.fillStyle = 'rgba(255, 59, 59, 0.18)';
      g.fillRect(rect[0], rect[1], rect[2], rect[3]);
      g.strokeStyle = '#ff3b3b';
      g.lineWidth = Math.max(3, img.width / 150);
      g.strokeRect(rect[0], rect[1], rect[2], rect[3]);
    }
    c.dataset.taken = String(Date.now());
    status('picture taken');
  } catch (e) {
    status('picture: ' + e.message, true);
  }
}

// ---- console ----
async function runLine(code) {
  const out = $('console-out');
  const entry = el('div', 'entry');
  entry.append(el('div', 'code', '> ' + code));
  out.append(entry);
  try {
    const r = await (await api('/api/lua', { code })).json();
    if (r.output) entry.append(el('div', 'output', r.output.replace(/\n$/, '')));
    if (r.ok) { if (r.results.length) entry.append(el('div', 'result', r.results.join('\t'))); } else entry.append(el('div', 'error', r.error));
  } catch (e) {
    entry.append(el('div', 'error', e.message));
  }
  out.scrollTop = out.scrollHeight;
}

$('console-input').onkeydown = (ev) => {
  const input = $('console-input');
  if (ev.key === 'Enter' && input.value.trim()) {
    state.history.push(input.value);
    state.back = 0;
    runLine(input.value);
    input.value = '';
  } else if (ev.key === 'ArrowUp' || ev.key === 'ArrowDown') {
    state.back = Math.max(0, Math.min(state.history.length, state.back + (ev.key === 'ArrowUp' ? 1 : -1)));
    input.value = state.back ? state.history[state.history.length - state.back] : '';
    ev.preventDefault();
  }
};

// ---- log ----
const levelClass = (level) => (level === 0 || level === 1 || level === 4 ? 'error' : level === 2 ? 'warning' : 'info');
const levelRank = (level) => (levelClass(level) === 'error' ? 0 : levelClass(level) === 'warning' ? 2 : 3);

function drawLog() {
  const most = Number($('log-level').value);
  const q = $('log-search').value.toLowerCase();
  const box = $('log');
  const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 4;
  box.replaceChildren(...state.log.filter(([, level, text]) => levelRank(level) <= most && (!q || text.toLowerCase().includes(q)))
    .map(([, level, text]) => el('div', 'log-line ' + levelClass(level), text)));
  if (atEnd) box.scrollTop = box.scrollHeight;
}
$('log-level').onchange = drawLog;
$('log-search').oninput = drawLog;
$('search').oninput = drawTree;

// ---- plots ----
const series = [
  { name: 'frame', i: 2, color: '#d8dce3' },
  { name: 'update', i: 3, color: '#61afef' },
  { name: 'after-update + UI pass', i: 4, color: '#e6c07b' },
  { name: 'draw', i: 5, color: '#c678dd' },
  { name: 'Lua', i: 6, color: '#98c379' },
];
$('legend').append(...series.map((s) => { const e = el('span', '', '— ' + s.name); e.style.color = s.color; return e; }),
  Object.assign(el('span', '', '— Lua KiB'), { style: 'color:#56b6c2' }));

function plot(canvas, rows, list, unit) {
  // Drawn at the size it is shown, so lines stay sharp.
  if (canvas.width !== canvas.clientWidth) canvas.width = canvas.clientWidth;
  if (canvas.height !== canvas.clientHeight) canvas.height = canvas.clientHeight;
  const g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height;
  g.clearRect(0, 0, w, h);
  if (rows.length < 2) return;
  const t1 = rows[rows.length - 1][1], t0 = t1 - 10;
  // The scale follows the usual frames; a rare long one (a picture, a reload) runs off the top.
  const values = [];
  for (const r of rows) for (const s of list) values.push(r[s.i]);
  values.sort((a, b) => a - b);
  let top = values[Math.min(values.length - 1, Math.floor(values.length * 0.98))];
  top = top > 0 ? top * 1.25 : 1;
  g.fillStyle = '#7b8494';
  g.fillText(top.toFixed(unit === 'ms' ? 2 : 0) + ' ' + unit, 4, 10);
  for (const s of list) {
    g.strokeStyle = s.color;
    g.beginPath();
    rows.forEach((r, k) => {
      const x = ((r[1] - t0) / 10) * w, y = Math.max(0, h - (r[s.i] / top) * (h - 12));
      if (k) g.lineTo(x, y); else g.moveTo(x, y);
    });
    g.stroke();
  }
  canvas.dataset.points = String(rows.length);
}

function drawPlots() {
  const rows = state.frames;
  if (!rows.length) return;
  const t1 = rows[rows.length - 1][1];
  while (rows.length && rows[0][1] < t1 - 10) rows.shift();
  plot($('plot-times'), rows, series, 'ms');
  plot($('plot-memory'), rows, [{ i: 7, color: '#56b6c2' }], 'KiB');
  $('frame-count').textContent = rows[rows.length - 1][0];
}

// ---- the stream ----
function connect() {
  const events = new EventSource('/api/events?token=' + token);
  events.onopen = () => status('connected');
  events.onerror = () => status('the player does not answer (has it ended?)', true);
  events.addEventListener('log', (ev) => {
    state.log.push(...JSON.parse(ev.data));
    if (state.log.length > 2000) state.log.splice(0, state.log.length - 2000);
    drawLog();
  });
  events.addEventListener('frames', (ev) => { state.frames.push(...JSON.parse(ev.data)); });
}

$('picture-button').onclick = picture;
connect();
refreshTree();
setInterval(refreshTree, 1000);
setInterval(() => refreshObject(false), 1000);
setInterval(drawPlots, 250);
