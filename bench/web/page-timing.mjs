// SPDX-License-Identifier: GPL-3.0-or-later
// The page's start and its key presses in headless Chromium with the CPU slowed down four
// times, beside a blank page of one heading served the same way, in one run. A benchmark: it
// prints figures and judges nothing.
//   VELTRUM_NPM_DIR=build/dev/tests/web/npm node bench/web/page-timing.mjs build/web/page [runs]
import {createRequire} from 'node:module';
import {resolve} from 'node:path';
import {servePage, findChromium, chromiumArgs} from '../../tests/web/PageBrowser.mjs';

const [pageDir, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const require = createRequire(process.env.VELTRUM_NPM_DIR
  ? resolve(process.env.VELTRUM_NPM_DIR, 'package.json') : import.meta.url);
const puppeteer = require('puppeteer-core');
const Blank = '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Blank</title></head><body><h1>Veltrum</h1></body></html>';

const {server, origin} = await servePage(pageDir, {'/blank.html': Blank});
const browser = await puppeteer.launch({executablePath: findChromium(), headless: true,
  args: chromiumArgs()});

async function slowPage() {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', {rate: 4});
  await session.send('Network.setCacheDisabled', {cacheDisabled: true});
  await page.setViewport({width: 390, height: 844, isMobile: true, hasTouch: true});
  return page;
}

// First contentful paint, and the moment the page takes input: for the program, when its
// binding has started and wired the page; for the blank page, its load event.
async function start(url, ready) {
  const page = await slowPage();
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(ready, {polling: 10});
  const figures = await page.evaluate(() => ({
    paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
    input: window.veltrumReadyAt ?? performance.getEntriesByType('navigation')[0].loadEventEnd,
  }));
  return {page, figures};
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const rows = {blank: [], page: []};
const keys = [];
const handled = [];
for (let i = 0; i < runs; ++i) {
  const blank = await start(origin + '/blank.html', () => document.readyState === 'complete');
  rows.blank.push(blank.figures);
  await blank.page.close();
  const program = await start(origin + '/', () => {
    if (document.body.dataset.ready && window.veltrumReadyAt === undefined)
      window.veltrumReadyAt = performance.now();
    return document.body.dataset.ready === 'true';
  });
  rows.page.push(program.figures);
  // A key press: from the event to the first frame after the page handled it.
  const page = program.page;
  await page.evaluate(() => {
    window.keyFrames = [];
    window.keyHandled = [];
    document.addEventListener('keydown', event => {
      const at = event.timeStamp;
      requestAnimationFrame(() => window.keyFrames.push(performance.now() - at));
    }, true);
    // After the field's own handler, which runs the model and mirrors it.
    window.addEventListener('keydown', event => window.keyHandled.push(performance.now() - event.timeStamp));
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  for (const c of 'By the church')
    await page.keyboard.press(c === ' ' ? 'Space' : c);
  await page.keyboard.press('Enter');
  await page.waitForFunction(n => window.keyFrames.length >= n, {polling: 10}, 16);
  keys.push(...await page.evaluate(() => window.keyFrames));
  handled.push(...await page.evaluate(() => window.keyHandled));
  await page.close();
}
const line = (name, list) => console.log(`| ${name} | ${median(list.map(r => r.paint)).toFixed(0)} ms | ${median(list.map(r => r.input)).toFixed(0)} ms |`);
console.log(`Median of ${runs} runs, CPU slowed down 4 times, cache off:\n`);
console.log('| page | first contentful paint | input accepted |');
console.log('| --- | ---: | ---: |');
line('blank page, one heading', rows.blank);
line('Veltrum', rows.page);
console.log(`\nKey press handled, model and mirror (${handled.length} presses): median ${median(handled).toFixed(1)} ms, slowest ${Math.max(...handled).toFixed(1)} ms`);
console.log(`Key press to the first frame after it: median ${median(keys).toFixed(1)} ms, slowest ${Math.max(...keys).toFixed(1)} ms`);
await browser.close();
server.close();
