// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the page's pictures for the README at phone size: the start, a finished estimate and
// the list of the trees kept.
//   VELTRUM_NPM_DIR=build/dev/tests/web/npm node tests/web/screenshots.mjs <URL of the page> docs
import {createRequire} from 'node:module';
import {join, resolve, delimiter} from 'node:path';
import {existsSync} from 'node:fs';

const [url, out] = process.argv.slice(2);
const require = createRequire(process.env.VELTRUM_NPM_DIR
  ? resolve(process.env.VELTRUM_NPM_DIR, 'package.json') : import.meta.url);
const puppeteer = require('puppeteer-core');
const chromium = (process.env.PATH || '').split(delimiter).map(d => join(d, 'chromium')).find(existsSync);
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--hide-scrollbars'];
if (process.getuid?.() === 0)
  args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: chromium, headless: true, args});
const page = await browser.newPage();
await (await page.createCDPSession()).send('Emulation.setLocaleOverride', {locale: 'en-GB'});
await page.setViewport({width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true});
await page.goto(url, {waitUntil: 'load'});
await page.waitForFunction(() => document.body.dataset.ready);
await page.screenshot({path: join(out, 'web-start.png')});
const enter = async text => {
  await page.evaluate(() => document.activeElement.select?.());
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
await page.keyboard.press('Enter');
await enter('Lane end, Ashford');
await enter('TQ 300 800');
await enter('01/06/2026');
await page.keyboard.press('Enter');
await page.keyboard.press('Enter');
await enter('300');
await enter('20');
await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes');
await page.evaluate(() => document.getElementById('Form1-TotalAge').scrollIntoView({block: 'center'}));
await page.screenshot({path: join(out, 'web-estimate.png')});
const keep = async () => {
  await page.click('#Form1-DataBase');
  await page.waitForFunction(() => document.getElementById('box').open);
  await page.click('#box-ok');
};
await keep();
// A second tree: another girth of the same tree type and place.
await page.focus('#Form1-StemGirth');
await enter('412');
await enter('0');
await page.waitForFunction(() => document.activeElement?.id === 'Form1-MiscNotes');
await keep();
await page.evaluate(() => document.getElementById('kept-heading').scrollIntoView({block: 'start'}));
await page.screenshot({path: join(out, 'web-kept.png')});
await browser.close();
