// SPDX-License-Identifier: GPL-3.0-or-later
// The page in a real browser: Debian's Chromium, headless, on a phone-sized screen, driven
// through the DevTools protocol by puppeteer-core. The figures are held against those of the
// desktop program's arithmetic (veltrum_expected_figures, built natively), byte for byte.
//
//   VELTRUM_PAGE_DIR=build/web/page VELTRUM_EXPECTED_FIGURES=build/dev/tests/e2e/veltrum_expected_figures \
//     node --test tests/web/page.test.mjs
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync, existsSync, mkdtempSync, rmSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {tmpdir} from 'node:os';
import {createRequire} from 'node:module';
import {servePage, findChromium, chromiumArgs} from './PageBrowser.mjs';

// The packages from where the tests' npm ci put them, or beside this file.
const require = createRequire(process.env.VELTRUM_NPM_DIR
  ? resolve(process.env.VELTRUM_NPM_DIR, 'package.json') : import.meta.url);
const puppeteer = require('puppeteer-core');

const pageDir = process.env.VELTRUM_PAGE_DIR;
const figuresTool = process.env.VELTRUM_EXPECTED_FIGURES;
const batchProgram = process.env.VELTRUM_BATCH;
assert.ok(pageDir && existsSync(join(pageDir, 'index.html')), 'VELTRUM_PAGE_DIR holds no built page');
assert.ok(figuresTool && existsSync(figuresTool), 'VELTRUM_EXPECTED_FIGURES names no program');
assert.ok(batchProgram && existsSync(batchProgram), 'VELTRUM_BATCH names no program');

let server;
let origin;
let browser;
let profile;

before(async () => {
  ({server, origin} = await servePage(pageDir));
  profile = mkdtempSync(join(tmpdir(), 'veltrum-chromium-'));
  const args = chromiumArgs(['--lang=en-GB']);
  browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args,
    userDataDir: profile, env: {...process.env, LANG: 'en_GB.UTF-8', TZ: 'Europe/London'}});
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile)
    rmSync(profile, {recursive: true, force: true});
});

const Phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};

async function openPage(at = origin) {
  return openPageWith(null, at);
}

// A page of the program, with `prepare` run on it before it loads.
async function openPageWith(prepare, at = origin) {
  const page = await browser.newPage();
  if (prepare)
    await prepare(page);
  await page.emulateTimezone('Europe/London');
  // The dates of the entries are written day first, as in the British locale.
  const session = await page.createCDPSession();
  await session.send('Emulation.setLocaleOverride', {locale: 'en-GB'});
  await page.setViewport(Phone);
  const errors = [];
  page.on('pageerror', error => errors.push(String(error)));
  await page.goto(at + '/', {waitUntil: 'load'});
  await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
  assert.equal(await page.evaluate(() => document.body.dataset.ready), 'true', errors.join('\n'));
  page.errors = errors;
  return page;
}

// What the page shows of a control: its text, colours, state.
function look(page, id) {
  return page.evaluate(id => {
    const el = document.getElementById(id);
    const style = getComputedStyle(el);
    return {text: el.value !== undefined && el.tagName !== 'BUTTON' ? el.value : el.textContent,
      back: style.backgroundColor, fore: style.color, bold: style.fontWeight === '700',
      disabled: !!el.disabled || el.getAttribute('aria-disabled') === 'true'};
  }, id);
}
const focusedId = page => page.evaluate(() => document.activeElement && document.activeElement.id);

// The sample's tree types, categories and core cells, read as the program reads them.
function sampleCells() {
  const lines = readFileSync(join(pageDir, 'Trees.dat'), 'latin1').split(/\r?\n/)
    .filter(line => line && line[0] !== '#' && line[0] !== ' ');
  const categoryAt = lines.findIndex(line => line.startsWith('[Category]'));
  const categoryCount = Number(lines[categoryAt].split(']')[1].split(',')[0]);
  const categories = lines.slice(categoryAt + 1, categoryAt + 1 + categoryCount);
  const treeAt = lines.findIndex(line => line.startsWith('[Tree types]'));
  const treeCount = Number(lines[treeAt].split(']')[1].split(',')[0]);
  const cells = {};
  for (const line of lines.slice(treeAt + 2, treeAt + 2 + treeCount)) {
    const fields = line.split(',');
    cells[fields[0]] = Object.fromEntries(categories.map((c, i) => [c, fields[2 + i]]));
  }
  return {categories, cells};
}

// The figures the desktop window shows for the entry, from the program's own arithmetic.
function expectedFigures(cell, girth, unit, decline, year) {
  const out = execFileSync(figuresTool, [cell, girth, unit, String(decline), String(year)],
    {encoding: 'utf8'});
  return Object.fromEntries(out.trim().split('\n').map(line => {
    const at = line.indexOf('=');
    return [line.slice(0, at), line.slice(at + 1)];
  }));
}

const Figures = ['CoreAge', 'CoreRingWidth', 'CoreArea', 'AnnualGrowth', 'StemDiameter',
  'StemRadius', 'TotalBasal', 'BasalMinusCore', 'OuterAge', 'TotalAge', 'PlantingYear'];

async function figuresShown(page) {
  const shown = {};
  for (const name of Figures)
    shown[name] = (await look(page, 'Form1-' + name)).text;
  shown.StemGirth = (await look(page, 'Form1-StemGirth')).text;
  return shown;
}

// Chooses an item of a list by keys: arrows to it, then Enter.
async function chooseByKeys(page, list, item) {
  await page.waitForFunction(id => document.activeElement?.id === id, {polling: 50}, 'Form1-' + list);
  const items = await page.$$eval(`#Form1-${list} [role=option]`, options => options.map(o => o.textContent));
  const wanted = items.indexOf(item);
  assert.ok(wanted >= 0, `${item} is not in ${list}: ${items}`);
  await page.keyboard.press('Home');
  for (let i = 0; i < wanted; ++i)
    await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
}

async function typeAndEnter(page, field, text) {
  await page.waitForFunction(id => document.activeElement?.id === id, {polling: 50}, 'Form1-' + field);
  // The field's own text is selected and typed over, as a person replaces it.
  await page.evaluate(id => document.getElementById(id).select(), 'Form1-' + field);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function entryByKeys(page, e) {
  await chooseByKeys(page, 'TreeType', e.tree);
  await typeAndEnter(page, 'Location', e.location ?? 'By the church');
  await typeAndEnter(page, 'GridRef', e.grid ?? 'SU 123 456');
  await typeAndEnter(page, 'MeasureDate', e.date ?? '24/09/2004');
  await chooseByKeys(page, 'TreeCategory', e.category);
  await chooseByKeys(page, 'UnitsOfMeasurement', e.unit);
  await typeAndEnter(page, 'StemGirth', e.girth);
  await typeAndEnter(page, 'DeclineYears', String(e.decline));
}

test('the whole guided entry by keys ends with the age in green and the notes open', async () => {
  const page = await openPage();
  assert.equal(await focusedId(page), 'Form1-TreeType');
  await entryByKeys(page, {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm',
    girth: '300', decline: 20});
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  const age = await look(page, 'Form1-TotalAge');
  assert.equal(age.fore, 'rgb(0, 192, 0)');
  assert.equal(age.back, 'rgb(255, 255, 255)');
  for (const button of ['Form1-PrintData', 'Form1-DataBase']) {
    const b = await look(page, button);
    assert.equal(b.disabled, false, button);
    assert.equal(b.bold, true, button);
  }
  assert.equal((await look(page, 'Form1-Species')).text, 'Quercus robur & Q. petraea');
  assert.equal(await page.evaluate(() => document.body.dataset.beeps), '0');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the whole guided entry by taps on a phone', async () => {
  const page = await openPage();
  const tapOption = async (list, item) => {
    const options = await page.$$(`#Form1-${list} [role=option]`);
    for (const option of options)
      if (await option.evaluate(o => o.textContent) === item) {
        await option.tap();
        return;
      }
    assert.fail(`${item} is not in ${list}`);
  };
  const tapEntry = async (field, text) => {
    await page.tap('#Form1-' + field);
    await page.evaluate(id => document.getElementById(id).select(), 'Form1-' + field);
    await page.keyboard.type(text);
    await page.tap(`button.ok[data-for=${field}]`);
  };
  await tapOption('TreeType', 'Beech');
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-Location', {polling: 50});
  await tapEntry('Location', 'Lane end');
  await tapEntry('GridRef', 'TQ 300 800');
  await tapEntry('MeasureDate', '01/06/2020');
  await tapOption('TreeCategory', 'Good site, open grown, sheltered');
  await tapOption('UnitsOfMeasurement', 'Feet');
  await tapEntry('StemGirth', '10.6');
  await tapEntry('DeclineYears', '0');
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  const year = await page.evaluate(() => new Date().getFullYear());
  const {cells} = sampleCells();
  const want = expectedFigures(cells.Beech['Good site, open grown, sheltered'], '10.6', 'Feet', 0, year);
  assert.deepEqual(await figuresShown(page), want);
  // Every touch target is at least 44 CSS pixels high.
  const small = await page.$$eval('button:not([hidden]), input, [role=option]', els => els
    .filter(el => el.offsetParent !== null && el.getBoundingClientRect().height < 44)
    .map(el => el.id || el.textContent));
  assert.deepEqual(small, []);
  await page.close();
});

test('a table of entries shows the desktop window\'s figures byte for byte', async () => {
  const {cells} = sampleCells();
  // The units of the window's whole-estimate table, over every tree type of the sample.
  const entries = [
    {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm', girth: '300', decline: 0},
    {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Feet', girth: '10.6', decline: 0},
    {tree: 'Oak', category: 'Good site, open grown, sheltered', unit: 'In', girth: '118.11', decline: 12},
    {tree: 'Beech', category: 'Inside woodland', unit: 'MM', girth: '3000', decline: 500},
    {tree: 'Plane', category: 'Churchyard', unit: 'Meters', girth: '3', decline: 0},
    {tree: 'Plane', category: 'Champion tree potential', unit: 'Cm', girth: '60', decline: 7},
    {tree: 'Beech', category: 'Champion tree potential', unit: 'Feet', girth: '0.8', decline: 3},
    {tree: 'Oak', category: 'Inside woodland', unit: 'Cm', girth: '2999.99', decline: 1},
    {tree: 'Plane', category: 'Average site, garden, parkland', unit: 'Meters', girth: '0.5', decline: 0},
  ];
  const page = await openPage();
  const year = await page.evaluate(() => new Date().getFullYear());
  for (const e of entries) {
    await page.focus('#Form1-TreeType');
    await entryByKeys(page, e);
    await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
    const want = expectedFigures(cells[e.tree][e.category], e.girth, e.unit, e.decline, year);
    assert.deepEqual(await figuresShown(page), want, JSON.stringify(e));
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('refusals are shown with their words and colours, and beep', async () => {
  const page = await openPage();
  await chooseByKeys(page, 'TreeType', 'Oak');
  await typeAndEnter(page, 'Location', 'Here');
  await typeAndEnter(page, 'GridRef', 'SU 1 2');
  await typeAndEnter(page, 'MeasureDate', '31/02/2004');
  await page.waitForFunction(() => document.getElementById('Form1-MiscNotes').value.includes('Please'), {polling: 50});
  const notes = await look(page, 'Form1-MiscNotes');
  assert.equal(notes.text, 'Incorrect date format\nPlease re-enter');
  assert.equal(notes.fore, 'rgb(255, 0, 0)');
  assert.equal(notes.bold, true);
  assert.equal(await focusedId(page), 'Form1-MeasureDate');
  assert.equal(await page.evaluate(() => document.body.dataset.beeps), '1');

  await typeAndEnter(page, 'MeasureDate', '24/09/2004');
  await chooseByKeys(page, 'TreeCategory', 'Churchyard');
  await page.waitForFunction(() => document.getElementById('Form1-MiscNotes').value.includes('Please'), {polling: 50});
  assert.equal((await look(page, 'Form1-MiscNotes')).text,
    'No data available for this Tree and Category type\nPlease re-enter');

  await chooseByKeys(page, 'TreeCategory', 'Average site, garden, parkland');
  await chooseByKeys(page, 'UnitsOfMeasurement', 'Cm');
  await typeAndEnter(page, 'StemGirth', '19.99');
  await page.waitForFunction(() => document.getElementById('Form1-StemGirth').value === 'Too small !', {polling: 50});
  assert.equal((await look(page, 'Form1-StemGirth')).back, 'rgb(255, 192, 192)');
  await typeAndEnter(page, 'StemGirth', '300');
  await typeAndEnter(page, 'DeclineYears', '501');
  await page.waitForFunction(() => document.getElementById('Form1-DeclineYears').value === 'Too large !', {polling: 50});
  assert.equal((await look(page, 'Form1-MiscNotes')).text, 'Must be =<  500\nPlease re-enter');
  assert.equal(await focusedId(page), 'Form1-DeclineYears');
  await page.close();
});

test('help follows the focus and is shown below the step it explains', async () => {
  // The sample's help setting is on: the help is there from the start.
  const page = await openPage();
  await page.waitForFunction(() => !document.getElementById('HelpVeltrum').hidden, {polling: 50});
  const helpAfter = () => page.evaluate(() => ({
    title: document.getElementById('HelpVeltrum-Title').textContent,
    step: document.getElementById('HelpVeltrum').previousElementSibling?.id,
    text: document.getElementById('HelpVeltrum-Text1').textContent,
  }));
  let help = await helpAfter();
  assert.equal(help.title, 'Tree type');
  assert.equal(help.step, 'step-TreeType');
  assert.equal(await focusedId(page), 'Form1-TreeType');
  await chooseByKeys(page, 'TreeType', 'Oak');
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-Location', {polling: 50});
  help = await helpAfter();
  assert.equal(help.title, 'Location');
  assert.equal(help.step, 'step-Location');
  assert.ok(help.text.length > 20);
  await typeAndEnter(page, 'Location', 'Here');
  await page.waitForFunction(() => document.getElementById('HelpVeltrum-Title').textContent !== 'Location', {polling: 50});
  help = await helpAfter();
  assert.equal(help.step, 'step-GridRef');
  // Closing the help window switches help off; the entry goes on without it.
  await page.click('#help-close');
  await page.waitForFunction(() => document.getElementById('HelpVeltrum').hidden, {polling: 50});
  assert.equal(await page.evaluate(() => document.getElementById('menu-MenuHelpHelp').getAttribute('aria-pressed')), 'false');
  // Switched on again from the menu, it shows the topic of the field in use, below it.
  await page.click('#menu-MenuHelpHelp');
  await page.waitForFunction(() => !document.getElementById('HelpVeltrum').hidden, {polling: 50});
  help = await helpAfter();
  assert.equal(help.title, 'Grid reference');
  assert.equal(help.step, 'step-GridRef');
  assert.equal(await focusedId(page), 'Form1-GridRef');
  await page.close();
});

test('every control is labelled for screen readers', async () => {
  const page = await openPage();
  const unlabelled = await page.evaluate(() => {
    const named = el => {
      if (el.getAttribute('aria-label') || el.getAttribute('aria-labelledby'))
        return (el.getAttribute('aria-label') || document.getElementById(el.getAttribute('aria-labelledby'))?.textContent || '').trim() !== '';
      if (el.labels && el.labels.length)
        return [...el.labels].some(l => l.textContent.trim() !== '');
      return el.textContent.trim() !== '';
    };
    return [...document.querySelectorAll('input, textarea, button, [role=listbox]')]
      .filter(el => !named(el)).map(el => el.id || el.outerHTML.slice(0, 60));
  });
  assert.deepEqual(unlabelled, []);
  await page.close();
});

test('an accessibility audit finds nothing serious, at the start and with an estimate shown', async () => {
  const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const page = await openPage();
  const audit = async () => {
    await page.evaluate(axeSource);
    const result = await page.evaluate(() => axe.run(document, {resultTypes: ['violations']}));
    return result.violations.filter(v => v.impact === 'serious' || v.impact === 'critical')
      .map(v => `${v.id}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`);
  };
  assert.deepEqual(await audit(), []);
  await entryByKeys(page, {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm',
    girth: '300', decline: 0});
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  assert.deepEqual(await audit(), []);
  await page.close();
});

test('after one visit the page opens and works with the network off', async () => {
  const own = await servePage(pageDir);
  const page = await openPage(own.origin);
  // The service worker has kept every file of the page.
  await page.waitForFunction(async () => {
    if (!navigator.serviceWorker.controller)
      return false;
    const kept = await (await caches.open('veltrum-page')).keys();
    return kept.length >= 15;
  }, {polling: 100, timeout: 60000});
  own.server.closeAllConnections();
  await new Promise(resolve => own.server.close(resolve));
  // Nothing answers there now.
  assert.equal(await page.evaluate(async () => {
    try {
      await fetch('/not-kept-' + Date.now());
      return 'answered';
    } catch (e) {
      return 'unreachable';
    }
  }), 'unreachable');
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
  assert.equal(await page.evaluate(() => document.body.dataset.ready), 'true');
  await entryByKeys(page, {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm',
    girth: '300', decline: 0});
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  const {cells} = sampleCells();
  const year = await page.evaluate(() => new Date().getFullYear());
  assert.deepEqual(await figuresShown(page),
    expectedFigures(cells.Oak['Average site, garden, parkland'], '300', 'Cm', 0, year));
  await page.close();
});

test('the page can be installed as an app: its manifest names the program and its icons', async () => {
  const page = await openPage();
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const response = await fetch(link.href);
    const body = await response.json();
    const icons = await Promise.all(body.icons.map(async icon => (await fetch(icon.src)).ok));
    return {name: body.name, display: body.display, icons};
  });
  assert.deepEqual(manifest, {name: 'Veltrum', display: 'standalone', icons: [true, true, true]});
  await page.close();
});

test('DataBase keeps each estimate once, lists the trees, and exports what veltrum-batch reads back', async () => {
  const page = await openPage();
  const box = async () => {
    await page.waitForFunction(() => document.getElementById('box').open, {polling: 50});
    const text = await page.evaluate(() => document.getElementById('box-text').textContent);
    await page.click('#box-ok');
    await page.waitForFunction(() => !document.getElementById('box').open, {polling: 50});
    return text;
  };
  await entryByKeys(page, {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm',
    girth: '300.50', decline: 12, location: 'Church Lane, by the "old" gate'});
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  await page.click('#Form1-DataBase');
  assert.equal(await box(), "The tree is recorded in this browser's storage, which now holds 1 tree.");
  await page.click('#Form1-DataBase');
  assert.match(await box(), /^This estimate is already recorded in this browser's storage, which holds 1 tree\./);
  // Changed notes make another record.
  await page.focus('#Form1-MiscNotes');
  await page.keyboard.type(', hollow');
  await page.click('#Form1-DataBase');
  assert.equal(await box(), "The tree is recorded in this browser's storage, which now holds 2 trees.");
  await page.evaluate(() => window.veltrumKept.stored());
  // Kept for the next visit: the list comes back, and the next tree is the third.
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
  assert.equal(await page.$$eval('#kept-list tbody tr', rows => rows.length), 2);
  await entryByKeys(page, {tree: 'Plane', category: 'Churchyard', unit: 'Feet', girth: '10',
    decline: 0, grid: 'TQ 3080'});
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  await page.click('#Form1-DataBase');
  assert.match(await box(), /which now holds 3 trees\.$/);
  const list = await page.$$eval('#kept-list tbody tr', rows => rows.map(r => [...r.cells].map(c => c.textContent)));
  assert.deepEqual(list.map(row => row[0]), ['Oak', 'Oak', 'Plane']);
  assert.equal(list[0][1], 'Church Lane, by the "old" gate');
  assert.equal(list[2][3], (await look(page, 'Form1-TotalAge')).text);

  // The export, estimated again by the survey program, is the same bytes.
  const csv = await page.evaluate(() => window.veltrumKept.csv());
  assert.equal(csv.split('\n').length, 5);
  const folder = mkdtempSync(join(tmpdir(), 'veltrum-kept-'));
  try {
    const file = join(folder, 'kept.csv');
    writeFileSync(file, csv);
    const year = await page.evaluate(() => new Date().getFullYear());
    const again = execFileSync(batchProgram, [file, '--data', pageDir, '--year', String(year), '-q'],
      {encoding: 'utf8'});
    assert.equal(again, csv);
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
  await page.close();
});

test('the grid reference is filled from the device\'s position, as PROJ places it', async () => {
  const page = await openPage();
  await browser.defaultBrowserContext().overridePermissions(origin, ['geolocation']);
  await chooseByKeys(page, 'TreeType', 'Oak');
  await typeAndEnter(page, 'Location', 'Westminster');
  // Points from Land's End to Shetland; PROJ's own transformation of each, through GDAL.
  for (const [latitude, longitude] of [[51.5007, -0.1246], [55.9533, -3.1883], [50.0657, -5.7132], [60.1, -1.2]]) {
    await page.setGeolocation({latitude, longitude, accuracy: 12});
    await page.evaluate(() => { document.getElementById('grid-accuracy').textContent = ''; });
    await page.click('#grid-position');
    await page.waitForFunction(() => document.getElementById('grid-accuracy').textContent.startsWith('From'), {polling: 50});
    const shown = await page.evaluate(() => ({
      reference: document.getElementById('Form1-GridRef').value,
      note: document.getElementById('grid-accuracy').textContent,
    }));
    assert.match(shown.note, /to within 12 m/);
    assert.match(shown.note, /to within about 5 m/);
    const [easting, northing] = execFileSync('gdaltransform', ['-s_srs', 'EPSG:4326', '-t_srs', 'EPSG:27700'],
      {input: `${longitude} ${latitude}\n`, encoding: 'utf8'}).trim().split(/\s+/).map(Number);
    // The reference names the 1 m square the point lies in; its letters are the 100 km square's.
    const match = /^([A-HJ-Z]{2}) (\d{5}) (\d{5})$/.exec(shown.reference);
    assert.ok(match, shown.reference);
    const letters = 'ABCDEFGHJKLMNOPQRSTUVWXYZ';
    const l1 = letters.indexOf(match[1][0]), l2 = letters.indexOf(match[1][1]);
    const e100 = ((l1 - 2) % 5) * 5 + (l2 % 5), n100 = 19 - Math.floor(l1 / 5) * 5 - Math.floor(l2 / 5);
    const e = e100 * 100000 + Number(match[2]) + 0.5, n = n100 * 100000 + Number(match[3]) + 0.5;
    assert.ok(Math.abs(e - easting) <= 5 && Math.abs(n - northing) <= 5,
      `${shown.reference} is ${e - easting} m east and ${n - northing} m north of PROJ's ${easting} ${northing}`);
  }
  // Accepted as typed: the next field opens.
  await page.click('button.ok[data-for=GridRef]');
  await page.waitForFunction(() => document.activeElement?.id === 'Form1-MeasureDate', {polling: 50});
  await page.close();
});

test('the user\'s own Trees.dat is read by the same loader, with its messages, and kept', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'veltrum-own-'));
  const page = await openPage();
  try {
    const sample = readFileSync(join(pageDir, 'Trees.dat'), 'latin1');
    const own = sample.replace('Oak,Quercus robur & Q. petraea', 'Yew,Taxus baccata');
    assert.notEqual(own, sample);
    writeFileSync(join(folder, 'Trees.dat'), own, 'latin1');
    const faulty = sample.replace('[Category]7,3', '[Category]0,3');
    writeFileSync(join(folder, 'faulty.dat'), faulty, 'latin1');
    const choose = async file => {
      const reloaded = page.waitForNavigation({waitUntil: 'load'});
      await (await page.$('#own-trees')).uploadFile(file);
      await reloaded;
      await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
    };
    const treeTypes = () => page.$$eval('#Form1-TreeType [role=option]', options => options.map(o => o.textContent));

    await choose(join(folder, 'Trees.dat'));
    assert.deepEqual(await treeTypes(), ['Yew', 'Beech', 'Plane']);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'Form1-Location', {polling: 50});
    assert.equal((await look(page, 'Form1-Species')).text, 'Taxus baccata');
    // Kept for the next visit.
    await page.reload({waitUntil: 'load'});
    await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
    assert.deepEqual(await treeTypes(), ['Yew', 'Beech', 'Plane']);

    // A faulty file stops the program with the loader's one box, and the sample brings it back.
    await choose(join(folder, 'faulty.dat'));
    assert.equal(await page.evaluate(() => document.body.dataset.ready), 'failed');
    const box = await page.evaluate(() => ({open: document.getElementById('box').open,
      critical: document.getElementById('box').classList.contains('critical'),
      text: document.getElementById('box-text').textContent,
      form: document.getElementById('Form1').hidden}));
    assert.equal(box.open, true);
    assert.equal(box.critical, true);
    // The loader's own words, naming the section and the line of the sample's category count.
    assert.equal(box.text, 'File error in Trees.DAT in the -> Tree Category <- section.\n' +
      'at line  24  - Veltrum cannot continue.');
    assert.equal(box.form, true);
    await page.click('#box-ok');
    await page.waitForFunction(() => !document.getElementById('box').open, {polling: 50});
    const back = page.waitForNavigation({waitUntil: 'load'});
    await page.click('#own-reset');
    await back;
    await page.waitForFunction(() => document.body.dataset.ready, {polling: 50});
    assert.deepEqual(await treeTypes(), ['Oak', 'Beech', 'Plane']);
  } finally {
    rmSync(folder, {recursive: true, force: true});
    await page.close();
  }
});

test('Print results prints the record through the browser, the print view holding what the record holds', async () => {
  // The browser's print dialog is stood in for: the test counts its opening.
  const printing = await openPageWith(async p => p.evaluateOnNewDocument(() => {
    window.print = () => { window.printed = (window.printed || 0) + 1; };
  }));
  await entryByKeys(printing, {tree: 'Beech', category: 'Inside woodland', unit: 'Cm', girth: '450',
    decline: 5, location: 'Hanger Wood'});
  await printing.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
  await printing.click('#Form1-PrintData');
  await printing.waitForFunction(() => window.printed === 1, {polling: 50});
  await printing.emulateMediaType('print');
  const shown = await printing.evaluate(() => ({
    visible: [...document.body.children].filter(el => getComputedStyle(el).display !== 'none').map(el => el.id),
    entry: [...document.querySelectorAll('#print-entry tr')].map(r => [...r.cells].map(c => c.textContent)),
    figures: [...document.querySelectorAll('#print-figures tr')].map(r => [...r.cells].map(c => c.textContent)),
  }));
  assert.deepEqual(shown.visible, ['print-record']);
  assert.deepEqual(shown.entry.slice(0, 3), [['Tree type', 'Beech'], ['Species', 'Fagus sylvatica'], ['Location', 'Hanger Wood']]);
  assert.deepEqual(shown.entry[6], ['Stem girth', '450 Cm']);
  const figures = Object.fromEntries(shown.figures);
  assert.equal(figures["Tree's age"], (await look(printing, 'Form1-TotalAge')).text + ' years');
  assert.equal(figures['Stem diameter'], (await look(printing, 'Form1-StemDiameter')).text + ' cm');
  assert.equal(shown.figures.length, 11);
  await printing.close();
});

test('the kept trees export as GeoJSON, with a point in WGS84 where the grid reference is an OS one', async () => {
  const page = await openPage();
  const keep = async (grid, location) => {
    await page.focus('#Form1-TreeType');
    await entryByKeys(page, {tree: 'Oak', category: 'Average site, garden, parkland', unit: 'Cm',
      girth: '333', decline: 0, grid, location});
    await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes', {polling: 50});
    await page.click('#Form1-DataBase');
    await page.waitForFunction(() => document.getElementById('box').open, {polling: 50});
    await page.click('#box-ok');
  };
  await keep('TQ 3080', 'Embankment');
  await keep('by the old mill', 'Mill lane');
  const collection = JSON.parse(await page.evaluate(() => window.veltrumKept.geojson()));
  assert.equal(collection.type, 'FeatureCollection');
  const [onGrid, offGrid] = collection.features.slice(-2);
  assert.equal(onGrid.properties.location, 'Embankment');
  assert.equal(onGrid.properties.grid_ref, 'TQ 3080');
  assert.equal(onGrid.properties.age, (await look(page, 'Form1-TotalAge')).text);
  assert.equal(offGrid.geometry, null);
  assert.equal(offGrid.properties.grid_ref, 'by the old mill');
  // PROJ takes the point back to the centre of the square the reference names (530500 180500).
  const [longitude, latitude] = onGrid.geometry.coordinates;
  const [easting, northing] = execFileSync('gdaltransform', ['-s_srs', 'EPSG:4326', '-t_srs', 'EPSG:27700'],
    {input: `${longitude} ${latitude}\n`, encoding: 'utf8'}).trim().split(/\s+/).map(Number);
  assert.ok(Math.abs(easting - 530500) <= 5 && Math.abs(northing - 180500) <= 5, `${easting} ${northing}`);
  await page.close();
});
