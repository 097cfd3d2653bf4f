// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the binding: the model's records mirrored on the page's elements after
// every event, and the page's keys, taps, focus and clicks handed to the model. The program
// itself (veltrum.js and veltrum.wasm) decides everything; this script only shows and asks.
'use strict';

(function () {
  const SampleFiles = ['Trees.dat', 'Veltrum.TXT', 'oak.png', 'beech.png', 'plane.png'];
  // The steps in the order of the guided entry, with the place where the help topic of each
  // is shown (below the step it explains).
  const Steps = ['TreeType', 'Location', 'GridRef', 'MeasureDate', 'TreeCategory',
    'UnitsOfMeasurement', 'StemGirth', 'DeclineYears', 'MiscNotes'];

  let module = null;
  let binding = null;
  let state = null;
  let applying = false; // focus and text set by the mirror are not the user's doing
  let beeps = 0;
  const applied = new Map(); // element -> JSON of the record last applied

  // Changes to the page only where they change something: every write to the page costs a
  // style or layout pass, and a key press should cost one frame at most.
  function setText(el, text) {
    if (el.textContent !== text)
      el.textContent = text;
  }
  function setData(el, name, value) {
    if (el.dataset[name] !== value)
      el.dataset[name] = value;
  }
  function setAttribute(el, name, value) {
    if (el.getAttribute(name) !== value)
      el.setAttribute(name, value);
  }

  function element(window, control) {
    return document.getElementById(window + '-' + control);
  }

  // The browser's short date form: the order of its fields and the text between them.
  function dateSettings() {
    try {
      const parts = new Intl.DateTimeFormat(undefined, {day: '2-digit', month: '2-digit',
        year: 'numeric'}).formatToParts(new Date(2004, 8, 24));
      const order = parts.filter(p => p.type === 'day' || p.type === 'month' || p.type === 'year')
        .map(p => p.type[0].toUpperCase()).join('');
      const literal = parts.find(p => p.type === 'literal');
      const point = new Intl.NumberFormat().formatToParts(1.5).find(p => p.type === 'decimal');
      return {order: ['DMY', 'MDY', 'YMD'].includes(order) ? order : 'DMY',
        separator: literal ? literal.value : '/', decimal: point ? point.value : '.'};
    } catch (e) {
      return {order: 'DMY', separator: '/', decimal: '.'};
    }
  }

  function setToday() {
    const now = new Date();
    binding.setToday(now.getFullYear(), now.getMonth() + 1, now.getDate());
  }

  // One user event: the model runs it, then the page mirrors what it holds.
  function user(action) {
    if (!binding || (state && state.ended))
      return undefined;
    setToday();
    const result = action(binding);
    sync();
    return result;
  }

  function beep() {
    try {
      const audio = beep.audio || (beep.audio = new (window.AudioContext || window.webkitAudioContext)());
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.frequency.value = 880;
      gain.gain.value = 0.1;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.12);
    } catch (e) { /* no sound on this device */ }
    if (navigator.vibrate)
      navigator.vibrate(80);
  }

  function shownText(text) {
    return text.replace(/\r\n/g, '\n').replace(/\r/g, '\n');
  }

  function applyLook(el, c) {
    el.style.backgroundColor = c.back || '';
    el.style.color = c.fore || '';
    el.style.fontWeight = c.font.bold ? 'bold' : '';
    el.style.fontStyle = c.font.italic ? 'italic' : '';
    // The window's point sizes, scaled so that its 8.25 points are the page's own size.
    el.style.fontSize = (c.font.size / 8.25).toFixed(3) + 'em';
    el.hidden = !c.visible;
    // The window's light colours (its green results, its bright green captions) keep their
    // colour with a dark outline, so that they can be read on white as on grey.
    el.classList.toggle('light-text', ['#00c000', '#00ff00'].includes(c.fore));
  }

  function applyList(el, window, name, c) {
    const options = el.querySelectorAll('[role=option]');
    if (options.length !== c.items.length || [...options].some((o, i) => o.textContent !== c.items[i])) {
      el.textContent = '';
      c.items.forEach((item, i) => {
        const option = document.createElement('div');
        option.setAttribute('role', 'option');
        option.id = el.id + '-' + i;
        option.textContent = item;
        option.addEventListener('click', () => {
          // A tap chooses: it selects the item and accepts it, as a double-click does.
          user(b => {
            b.focus(window, name);
            b.selected(window, name, i);
            b.dblClick(window, name);
          });
        });
        el.appendChild(option);
      });
    }
    el.querySelectorAll('[role=option]').forEach((o, i) => {
      o.setAttribute('aria-selected', i === c.listIndex ? 'true' : 'false');
    });
    if (c.listIndex >= 0)
      el.setAttribute('aria-activedescendant', el.id + '-' + c.listIndex);
    else
      el.removeAttribute('aria-activedescendant');
    el.tabIndex = c.enabled ? 0 : -1;
    el.setAttribute('aria-disabled', c.enabled ? 'false' : 'true');
  }

  function applyControl(window, name, c) {
    const el = element(window, name);
    if (!el)
      return;
    const json = JSON.stringify(c);
    if (applied.get(el) === json)
      return;
    applied.set(el, json);
    const nameEl = document.getElementById(el.id + '-name');
    if (nameEl && c.name)
      nameEl.textContent = c.name;
    switch (c.kind) {
    case 'list':
      applyList(el, window, name, c);
      break;
    case 'text':
      if (el.tagName !== 'INPUT' && el.tagName !== 'TEXTAREA') {
        // The help text: shown, not edited.
        el.textContent = shownText(c.text);
      } else {
        if (el.value !== c.text)
          el.value = c.text;
        el.disabled = !c.enabled;
      }
      break;
    case 'button':
      el.textContent = c.text.replace(/&(.)/g, '$1');
      el.disabled = !c.enabled;
      break;
    case 'picture': {
      const img = el.querySelector('img');
      if (c.picture) {
        img.src = c.picture;
        img.width = c.pictureWidth;
        img.height = c.pictureHeight;
        img.hidden = false;
      } else {
        img.removeAttribute('src');
        img.hidden = true;
      }
      el.setAttribute('aria-label', c.name);
      el.disabled = !c.enabled;
      break;
    }
    default:
      el.textContent = shownText(c.text);
      el.classList.toggle('bordered', !!c.bordered);
      el.classList.toggle('off', !c.enabled);
      if (c.description)
        el.setAttribute('aria-description', c.description);
    }
    applyLook(el, c);
    if (c.kind === 'list')
      el.querySelectorAll('[role=option]').forEach(o => { o.style.fontSize = ''; });
  }

  // The help window, shown below the step its topic explains, or below the figures.
  function applyHelp(w) {
    const help = document.getElementById('HelpVeltrum');
    if (help.hidden !== !w.shown)
      help.hidden = !w.shown;
    if (!w.shown)
      return;
    const topic = state.helpTopic;
    const step = topic >= 1 && topic <= 9 ? document.getElementById('step-' + Steps[topic - 1]) : null;
    const after = step || document.querySelector('.buttons');
    if (after.nextElementSibling !== help)
      after.after(help);
  }

  function applyAbout(w) {
    const about = document.getElementById('AboutVeltrum');
    if (w.shown && !about.open)
      about.showModal();
    else if (!w.shown && about.open)
      about.close();
  }

  function applyFocus() {
    const w = state.windows[state.active];
    if (!w || !w.shown || !w.focus)
      return;
    const el = element(state.active, w.focus);
    if (el && document.activeElement !== el && !el.disabled) {
      el.focus({preventScroll: false});
    }
  }

  function showBox(box) {
    const dialog = document.getElementById('box');
    document.getElementById('box-title').textContent = box.title;
    document.getElementById('box-text').textContent = shownText(box.text);
    dialog.classList.toggle('critical', box.critical);
    if (!dialog.open)
      dialog.showModal();
  }

  function sync() {
    state = JSON.parse(binding.state());
    const events = JSON.parse(binding.takeEvents());
    applying = true;
    try {
      for (const [window, w] of Object.entries(state.windows))
        for (const [name, c] of Object.entries(w.controls))
          applyControl(window, name, c);
      const form = state.windows.Form1;
      if (document.getElementById('Form1').hidden !== !form.shown)
        document.getElementById('Form1').hidden = !form.shown;
      setText(document.getElementById('caption'), form.caption);
      for (const m of form.menus) {
        const button = document.getElementById('menu-' + m.name);
        if (button) {
          setText(button, m.caption.replace(/&(.)/g, '$1'));
          if (button.disabled !== !m.enabled)
            button.disabled = !m.enabled;
          if (button.hidden !== !m.visible)
            button.hidden = !m.visible;
          if (m.name === 'MenuHelpHelp')
            setAttribute(button, 'aria-pressed', state.windows.HelpVeltrum.shown ? 'true' : 'false');
        }
      }
      const position = document.getElementById('grid-position');
      if (position.disabled !== !form.controls.GridRef.enabled)
        position.disabled = !form.controls.GridRef.enabled;
      applyHelp(state.windows.HelpVeltrum);
      applyAbout(state.windows.AboutVeltrum);
      applyFocus();
    } finally {
      applying = false;
    }
    for (let i = 0; i < events.beeps; ++i)
      beep();
    beeps += events.beeps;
    setData(document.body, 'beeps', String(beeps));
    events.boxes.forEach(showBox);
    events.prints.forEach(printRecord);
    for (const tree of events.kept) {
      listKept(tree);
      storing = storing.then(() => Store.add(tree));
    }
    setData(document.body, 'helpTopic', String(state.helpTopic));
    // The records last mirrored, for whoever inspects the page.
    window.veltrumState = state;
  }

  // The key code the model sees: Enter, Space, or a printable ASCII character typed without
  // Ctrl, Alt or Meta; 0 for any other key.
  function keyCode(event) {
    if (event.ctrlKey || event.altKey || event.metaKey)
      return 0;
    if (event.key === 'Enter')
      return 13;
    if (event.key.length === 1) {
      const code = event.key.charCodeAt(0);
      if (code >= 32 && code < 127)
        return code;
    }
    return 0;
  }

  function insertAtCaret(input, text) {
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    input.value = input.value.slice(0, start) + text + input.value.slice(end);
    input.selectionStart = input.selectionEnd = start + text.length;
  }

  function wire(window, name, c) {
    const el = element(window, name);
    if (!el)
      return;
    el.addEventListener('focus', () => {
      if (!applying)
        user(b => b.focus(window, name));
    });
    if (c.kind === 'text') {
      el.addEventListener('input', () => binding.textChanged(window, name, el.value));
      el.addEventListener('keydown', event => {
        if (event.key === 'F1') {
          event.preventDefault();
          user(b => b.contextHelp());
          return;
        }
        const code = keyCode(event);
        if (code === 0)
          return;
        const result = user(b => b.keyPress(window, name, code));
        // A single-line box inserts nothing for Enter; a replaced key is what the box receives.
        if (result === code && !(code === 13 && !c.multiLine))
          return;
        event.preventDefault();
        if (result !== 0 && result !== code && result !== 13) {
          insertAtCaret(el, String.fromCharCode(result));
          binding.textChanged(window, name, el.value);
        }
      });
    } else if (c.kind === 'list') {
      el.addEventListener('keydown', event => {
        const rows = c.items.length || el.querySelectorAll('[role=option]').length;
        const current = state.windows[window].controls[name].listIndex;
        let next = null;
        if (event.key === 'ArrowDown')
          next = Math.min(rows - 1, current + 1);
        else if (event.key === 'ArrowUp')
          next = Math.max(0, current - 1);
        else if (event.key === 'Home')
          next = 0;
        else if (event.key === 'End')
          next = rows - 1;
        if (next !== null) {
          event.preventDefault();
          user(b => b.selected(window, name, next));
          return;
        }
        const code = event.key === ' ' ? 32 : keyCode(event);
        if (code === 13 || code === 32) {
          event.preventDefault();
          user(b => b.keyPress(window, name, code));
        }
      });
      el.addEventListener('dblclick', () => user(b => b.dblClick(window, name)));
    } else {
      el.addEventListener('click', () => user(b => b.click(window, name)));
    }
  }

  function wirePage() {
    for (const [window, w] of Object.entries(state.windows))
      for (const [name, c] of Object.entries(w.controls))
        wire(window, name, c);
    document.querySelectorAll('button.ok').forEach(button => {
      const name = button.dataset.for;
      button.setAttribute('aria-label', 'OK: ' + state.windows.Form1.controls[name].name);
      // Pressing OK is Enter in the field: the field takes the focus first, as a tap into it.
      button.addEventListener('click', () => user(b => {
        b.focus('Form1', name);
        b.keyPress('Form1', name, 13);
      }));
    });
    document.querySelectorAll('button.menu').forEach(button => {
      button.addEventListener('click', () => user(b => b.menu(button.id.slice('menu-'.length))));
    });
    document.getElementById('help-close').addEventListener('click', () => user(b => b.close('HelpVeltrum')));
    const about = document.getElementById('AboutVeltrum');
    about.addEventListener('cancel', event => {
      event.preventDefault();
      user(b => b.click('AboutVeltrum', 'Ok'));
    });
  }

  // The trees "DataBase" keeps, in the browser's storage (IndexedDB), in the order kept.
  const Store = {
    db: null,
    open() {
      return new Promise(resolve => {
        if (!window.indexedDB) {
          resolve(null);
          return;
        }
        const request = indexedDB.open('veltrum', 2);
        request.onupgradeneeded = () => {
          const db = request.result;
          if (!db.objectStoreNames.contains('trees'))
            db.createObjectStore('trees', {keyPath: 'id', autoIncrement: true});
          // The user's own Trees.dat and Veltrum.TXT, by name.
          if (!db.objectStoreNames.contains('files'))
            db.createObjectStore('files', {keyPath: 'name'});
        };
        request.onsuccess = () => resolve(this.db = request.result);
        request.onerror = () => resolve(null);
      });
    },
    all(store = 'trees') {
      return new Promise(resolve => {
        if (!this.db) {
          resolve([]);
          return;
        }
        const request = this.db.transaction(store).objectStore(store).getAll();
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve([]);
      });
    },
    add(tree) {
      return this.change('trees', store => store.add(tree));
    },
    change(name, what) {
      if (!this.db)
        return Promise.resolve();
      return new Promise(resolve => {
        const transaction = this.db.transaction(name, 'readwrite');
        what(transaction.objectStore(name));
        transaction.oncomplete = transaction.onerror = () => resolve();
      });
    },
  };
  let storing = Promise.resolve();

  function listKept(tree) {
    const row = document.querySelector('#kept-list tbody').insertRow();
    for (const text of [tree.tree, tree.location, tree.date, tree.age])
      row.insertCell().textContent = text;
  }

  function download(name, type, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  const exportCsv = () => download('veltrum-trees.csv', 'text/csv', binding.keptCsv());
  const exportGeoJson = () => download('veltrum-trees.geojson', 'application/geo+json', binding.keptGeoJson());

  // The grid reference of where the device is: its position (WGS84) on the National Grid,
  // with the accuracy of both the position and the transformation; the text stays editable.
  function usePosition() {
    const note = document.getElementById('grid-accuracy');
    if (!navigator.geolocation) {
      note.textContent = 'This browser cannot tell where the device is.';
      return;
    }
    note.textContent = 'Finding the position\u2026';
    navigator.geolocation.getCurrentPosition(position => {
      const {latitude, longitude, accuracy} = position.coords;
      const grid = JSON.parse(module.gridReferenceOf(latitude, longitude));
      if (!grid) {
        note.textContent = `${latitude.toFixed(5)}, ${longitude.toFixed(5)} is outside the Ordnance Survey's National Grid.`;
        return;
      }
      const field = element('Form1', 'GridRef');
      if (field.disabled)
        return;
      user(b => {
        b.focus('Form1', 'GridRef');
        b.textChanged('Form1', 'GridRef', grid.reference);
      });
      field.value = grid.reference;
      note.textContent = `From this device's position, to within ${Math.round(accuracy)} m, ` +
        `converted to the National Grid with the Ordnance Survey's Helmert transformation ` +
        `(to within about ${grid.accuracy} m). Press OK to accept it.`;
      note.dataset.easting = grid.easting;
      note.dataset.northing = grid.northing;
    }, error => {
      note.textContent = 'The position is not available: ' + error.message;
    }, {enableHighAccuracy: true, timeout: 30000});
  }

  // The user's own file, read by the program at the next start, as the sample was.
  async function useOwnFile(input) {
    const file = input.files[0];
    if (!file)
      return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    await Store.change('files', store => store.put({name: input.dataset.name, bytes}));
    location.reload();
  }

  async function useSampleFiles() {
    await Store.change('files', store => store.clear());
    location.reload();
  }

  // The record of "Print results", laid out for paper (the print style sheet shows only it),
  // then the browser's print dialog.
  function printRecord(record) {
    const rows = (table, list) => {
      const body = document.querySelector(table + ' tbody');
      body.textContent = '';
      for (const [name, text, unit] of list) {
        const row = body.insertRow();
        row.insertCell().textContent = name;
        row.insertCell().textContent = unit ? `${text} ${unit}` : text;
      }
    };
    rows('#print-entry', [['Tree type', record.treeType], ['Species', record.species],
      ['Location', record.location], ['Grid reference', record.gridReference],
      ['Measurement date', record.measureDate], ['Category', record.category],
      ['Stem girth', record.girth, record.unit], ['Decline years', String(record.declineYears)]]);
    rows('#print-figures', record.figures.map(f => [f.name, f.text, f.unit]));
    document.getElementById('print-notes').textContent = record.notes;
    document.getElementById('print-version').textContent = 'Veltrum ' + record.version;
    const picture = document.getElementById('print-picture');
    picture.hidden = !record.picture;
    if (record.picture)
      picture.src = record.picture;
    window.print();
  }

  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok)
      return null;
    return new Uint8Array(await response.arrayBuffer());
  }

  async function start() {
    module = await Veltrum();
    const settings = dateSettings();
    binding = new module.Binding(settings.order, settings.separator, settings.decimal);
    const files = await Promise.all(SampleFiles.map(fetchBytes));
    SampleFiles.forEach((name, i) => {
      if (files[i])
        binding.putFile(name, files[i]);
    });
    await Store.open();
    document.querySelectorAll('.own-file').forEach(input => input.addEventListener('change', () => useOwnFile(input)));
    document.getElementById('own-reset').addEventListener('click', useSampleFiles);
    // Also the box of a faulty Trees.dat, which ends the program before the page is wired.
    document.getElementById('box-ok').addEventListener('click', () => document.getElementById('box').close());
    for (const own of await Store.all('files'))
      binding.putFile(own.name, own.bytes);
    for (const tree of await Store.all()) {
      binding.putKeptRow(tree.row);
      listKept(tree);
    }
    document.getElementById('kept-export').addEventListener('click', exportCsv);
    document.getElementById('kept-geojson').addEventListener('click', exportGeoJson);
    document.getElementById('grid-position').addEventListener('click', usePosition);
    // For whoever inspects the page: the table an export writes, and the last store done.
    window.veltrumKept = {csv: () => binding.keptCsv(), geojson: () => binding.keptGeoJson(),
      stored: () => storing};
    setToday();
    const started = binding.start();
    document.getElementById('loading').hidden = true;
    sync();
    if (started)
      wirePage();
    sync();
    document.body.dataset.ready = started ? 'true' : 'failed';
  }

  // Kept on the device for the next visit, also without a network.
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch(() => {});

  start().catch(error => {
    document.getElementById('loading').textContent = 'Veltrum could not start: ' + error;
    document.body.dataset.ready = 'failed';
  });
})();
