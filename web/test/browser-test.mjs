// Opens the built page in headless Chromium and checks what a player would: the title is drawn
// before the other scenes' content has come and finds all it opens in its own package, a tap
// before the rest has come waits and then plays, a tap starts the run, another scene starts from the
// address, a switch waits for its scene's files, the coins survive a reload, and a second visit
// starts offline.
// Screenshots go to the folder given (build/web/test), to be looked at, and the record of the run
// the waiting tap began (held-tap-record.txt), for web/test/run to verify natively.
//
//   node web/test/browser-test.mjs http://127.0.0.1:PORT/ build/web/test
import { get as httpGet } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { findChromium } from './find-chromium.mjs';
import { noteOpenedFiles, openedFiles } from './opened-files.mjs';

const [address, shots] = process.argv.slice(2);
if (!address || !shots) {
  console.error('usage: browser-test.mjs ADDRESS SHOT_FOLDER');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });

// --- pictures -------------------------------------------------------------------------------

// The pixels of a screenshot (8-bit RGB or RGBA, not interlaced, as Chromium writes them).
function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error(`unexpected PNG colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; x++) {
      line.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
    }
    previous = line;
  }
  return { width, height, rgb: out };
}

// How many distinct colours (at 4 bits a channel) the picture has: a blank page has one.
function colourCount(picture) {
  const seen = new Set();
  for (let i = 0; i < picture.rgb.length; i += 3) {
    seen.add(((picture.rgb[i] >> 4) << 8) | ((picture.rgb[i + 1] >> 4) << 4) | (picture.rgb[i + 2] >> 4));
  }
  return seen.size;
}

// The share of pixels that differ clearly between two pictures of one size.
function changedShare(a, b) {
  let changed = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    const d = Math.abs(a.rgb[i] - b.rgb[i]) + Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) +
              Math.abs(a.rgb[i + 2] - b.rgb[i + 2]);
    if (d > 48) changed++;
  }
  return changed / (a.width * a.height);
}

// --- the page -------------------------------------------------------------------------------

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const profile = mkdtempSync(join(tmpdir(), 'brakkel-chromium-'));
const browserArgs = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--autoplay-policy=no-user-gesture-required',
  // This machine's network is closed; these keep Chromium from trying it.
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic',
];
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  acceptDownloads: true,
  viewport: { width: 400, height: 600 },
  args: browserArgs,
});

await browser.addInitScript(noteOpenedFiles);
const logs = [];
const logged = (text) => logs.some((line) => line.includes(text));
// Looking for a file that is not there, as the files, pictures, sounds, fonts, property lists
// and node graphs each say it.
const MISSING = /^(?!.*Failed to load resource).*not found/;  // not the site's links.json
async function open(path, context = browser) {
  const page = context.pages()[0] || (await context.newPage());
  page.removeAllListeners('console');
  page.removeAllListeners('pageerror');
  page.on('console', (message) => logs.push(`${path}: ${message.text()}`));
  page.on('pageerror', (error) => failures.push(`${path}: page error ${error.message}`));
  await page.goto(new URL(path, address).href);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  check(state === 'started', `${path}: the game started (${state})`);
  return page;
}

async function shot(page, name) {
  const png = await page.screenshot();
  writeFileSync(join(shots, `${name}.png`), png);
  return decodePng(png);
}

// Frames are drawn at the browser's pace; wait for frames, not for a fixed time, where it matters.
async function frames(page, count) {
  await page.evaluate((n) => new Promise((done) => {
    let left = n;
    const step = () => (--left <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

try {
  const blankPage = await browser.newPage();
  await blankPage.goto('about:blank');
  const blank = decodePng(await blankPage.screenshot());
  await blankPage.close();

  // The title comes with the engine, the shared content and its own; the side scenes' and the
  // Chinese font's packages are held back here until the title is up.
  const heldBack = /content-(drimble|pellix|tundrel|zh)-[0-9a-f]+\.pack$/;
  const released = {};
  const release = {};
  for (const name of ['drimble', 'pellix', 'tundrel', 'zh']) {
    released[name] = new Promise((done) => { release[name] = done; });
  }
  let page = browser.pages()[0] || (await browser.newPage());
  const asked = [];
  await page.route(heldBack, async (route) => {
    const name = route.request().url().match(heldBack)[1];
    asked.push(name);
    await released[name];
    await route.continue();
  });
  page = await open('./');
  const atStart = await page.evaluate(() => document.documentElement.dataset.packagesAtStart);
  check(atStart.split(' ').sort().join(' ') === 'shared title',
        `the title waited only for its own and the shared content (${atStart})`);
  // A switch to a scene whose files are still held waits, the title going on, then runs.
  await page.evaluate(() => Module.ccall('brakkel_switch_scene', null, ['string'], ['pellix']));
  await frames(page, 30);
  check(logged('the scene pellix waits for its files') && !logged('to the scene pellix'),
        `a switch to a scene whose files are on their way waits (held: ${asked.join(' ')})`);
  for (const name of Object.keys(release)) release[name]();
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                             { timeout: 60000 });
  await frames(page, 90);
  const switched = await shot(page, 'switched-to-pellix');
  check(logged('to the scene pellix') && colourCount(switched) > 8,
        'the switch runs once the scene\'s files are in');
  await page.unroute(heldBack);

  // The title finds all it opens in the packages it waited for: with every other one held back,
  // it plays its entrance and opens the games picker, in English and in traditional Chinese,
  // and looks for no file that is not there. A tap to play then waits for the rest of the main
  // game, and plays once it is in; the music starts when it arrives.
  // (A browser of its own, without the offline copy, whose worker would answer past the hold.)
  const past = /content-(main|music|font|drimble|pellix|tundrel|zh|hant|title-zh)-[0-9a-f]+\.pack$/;
  const unkept = await chromium.launchPersistentContext(mkdtempSync(join(tmpdir(), 'brakkel-chromium-')), {
    executablePath: findChromium(), headless: true, viewport: { width: 400, height: 600 },
    serviceWorkers: 'block', args: browserArgs,
  });
  await unkept.addInitScript(noteOpenedFiles);
  for (const lang of ['zh-Hant', 'en']) {
    let releasePast;
    const pastReleased = new Promise((done) => { releasePast = done; });
    page = unkept.pages()[0] || (await unkept.newPage());
    await page.route(past, async (route) => {
      const name = route.request().url().match(past)[1];
      const needed = lang !== 'en' && ['zh', 'hant', 'title-zh'].includes(name);
      if (!needed) await pastReleased;
      await route.continue().catch(() => {});  // the page may have gone meanwhile
    });
    const seen = logs.length;
    page = await open(`./?lang=${lang}`, unkept);
    await frames(page, 120);
    await page.evaluate(() => Module.ccall('brakkel_follow_address', null, ['string'], ['games']));
    await frames(page, 40);
    await page.evaluate(() => Module.ccall('brakkel_follow_address', null, ['string'], ['main']));
    await frames(page, 90);
    const here = (await page.evaluate(() => document.documentElement.dataset.packages)).split(' ');
    const opened = await openedFiles(page);
    const lost = logs.slice(seen).filter((line) => MISSING.test(line));
    check(!here.includes('main') && opened.some((f) => f.endsWith('bk_logo_bg.png')) && lost.length === 0,
          `${lang}: the title finds all it opens (${opened.length} files) in ${here.join(' ')} ` +
          `(${lost.slice(0, 3).join('; ') || 'nothing missing'})`);
    if (lang === 'en') {
      const titleShot = await shot(page, 'title-before-the-rest');
      await page.mouse.click(200, 450);
      await frames(page, 60);
      const waited = await shot(page, 'tap-waits');
      check(logged(': the touches wait') && !logged('held touch events go to the game') &&
            changedShare(titleShot, waited) < 0.25 && logged('the music bgm.mp3 starts when it arrives'),
            `a tap to play before the rest has come waits, the title staying ` +
            `(${(changedShare(titleShot, waited) * 100).toFixed(1)}% changed)`);
      releasePast();
      await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                                 { timeout: 60000 });
      await frames(page, 150);
      const played = await shot(page, 'tap-played');
      check(logged('held touch events go to the game') &&
            changedShare(titleShot, played) > 0.05 && logged('the music bgm.mp3 has arrived'),
            `then it plays once the rest is in, and the music starts ` +
            `(${(changedShare(titleShot, played) * 100).toFixed(1)}% changed)`);
      // The run's record has the tap where the game had it: web/test/run verifies it natively.
      let kept = false;
      for (let i = 0; i < 240 && !kept; i++) {
        await page.waitForTimeout(250);
        kept = logs.slice(seen).some((line) => line.includes('runs: kept'));
      }
      const record = kept ? await page.evaluate(() => Module.ccall('brakkel_latest_run_record', 'string', [], [])) : '';
      check(record.startsWith('brakkel-run 1\n') && record.includes('\nscene main\n'),
            'the run begun by the tap that waited ended and left its record');
      writeFileSync(join(shots, 'held-tap-record.txt'), record);
    }
    releasePast();
    await page.unroute(past);
  }
  await unkept.close();

  page = await open('./');
  await frames(page, 90);  // the title's entrance
  const title = await shot(page, 'title');
  check(colourCount(title) > 40, `the title is drawn (${colourCount(title)} colours)`);
  check(changedShare(title, blank) > 0.5, 'the title differs from a blank page');

  // A tap on the sea (not on a button) starts the intro and the run.
  await page.mouse.click(200, 450);
  await frames(page, 150);
  const play = await shot(page, 'play');
  const moved = changedShare(title, play);
  check(moved > 0.05, `after a tap the game goes on (${(moved * 100).toFixed(1)}% of the screen changed)`);

  // A hidden tab sends the game to the background, and showing it brings it back.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible',
                                                         configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await frames(page, 5);
  await setHidden(false);
  await frames(page, 5);
  check(logged('to the background') && logged('back to the foreground'),
        'a hidden page goes to the background and comes back when shown');

  // Coins kept as the game keeps them, then a reload.
  const coins = 4321;
  const before = await page.evaluate(() => document.documentElement.dataset.saved || '');
  const stored = await page.evaluate((n) => Module.ccall('brakkel_set_setting_int', 'number',
                                                         ['string', 'number'], ['mKey', n]), coins);
  check(stored === 1, 'the coins were saved');
  await page.waitForFunction((b) => (document.documentElement.dataset.saved || '') !== b, before,
                             { timeout: 10000 });
  page = await open('./');
  const after = await page.evaluate(() => Module.ccall('brakkel_setting_int', 'number',
                                                       ['string', 'number'], ['mKey', -1]));
  check(after === coins, `the coins survived a reload (${after})`);
  await frames(page, 90);
  await shot(page, 'title-after-reload');

  // A shared screenshot is offered as a download of the picture's own bytes.
  const picture = [0xff, 0xd8, 0xff, 0xe0, 1, 2, 3, 0xff, 0xd9];
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 10000 }),
    page.evaluate((bytes) => {
      FS.writeFile('/data/share.jpg', new Uint8Array(bytes));
      Module.brakkel.offerDownload('/data/share.jpg', 'share.jpg');
    }, picture),
  ]);
  const saved = join(shots, 'downloaded-share.jpg');
  await download.saveAs(saved);
  check(download.suggestedFilename() === 'share.jpg' &&
        Buffer.compare(readFileSync(saved), Buffer.from(picture)) === 0,
        'a shared picture is offered as share.jpg');

  // A damaged settings file in the browser's storage is set aside, never the end of the game.
  await page.evaluate(() => new Promise((done) => {
    FS.writeFile('/data/settings.json', '{"mKey": 12, broken');
    FS.syncfs(false, done);
  }));
  page = await open('./');
  const fresh = await page.evaluate(() => Module.ccall('brakkel_setting_int', 'number',
                                                       ['string', 'number'], ['mKey', -1]));
  const kept = await page.evaluate(() => FS.readdir('/data').filter((f) => f.includes('.broken-')));
  check(fresh === -1 && kept.length === 1,
        `a damaged settings file is set aside and the game starts afresh (${kept.join(', ')})`);

  // The app's half of the messages: a button with no address set in the site's links.json says
  // so in a note, one set opens in a new tab, More Games opens the games picker (not a link),
  // and a shared text reaches the clipboard.
  await page.route('**/links.json', (route) => route.fulfill({
    status: 200, contentType: 'application/json',
    body: JSON.stringify({ popRank: 'https://example.org/rank' }),
  }));
  page = await open('./');
  await frames(page, 90);
  await page.mouse.click(362, 500);  // the heart: no address set
  await frames(page, 10);
  check(logged('web: note "Not available in this version"'), 'a button with no address set says so');
  await page.unroute('**/links.json');
  await page.route('**/links.json', (route) => route.fulfill({
    status: 200, contentType: 'application/json',
    body: JSON.stringify({ openFacebook: 'https://example.org/social', moreApps: 'https://example.org/more' }),
  }));
  await browser.route('https://example.org/**', (route) => route.fulfill({ status: 200, body: 'store' }));
  page = await open('./');
  await frames(page, 90);
  const [tab] = await Promise.all([
    page.waitForEvent('popup', { timeout: 10000 }),
    page.mouse.click(362, 500),  // the heart
  ]);
  await tab.waitForLoadState();
  check(tab.url() === 'https://example.org/social',
        `the heart opens the address of links.json in a new tab (${tab.url()})`);
  await tab.close();
  await frames(page, 5);
  check(logged('web: note "Opened in your browser"'), 'a note says the page was opened');
  await shot(page, 'note');
  await page.mouse.click(62, 500);  // More Games
  await frames(page, 30);
  check(logged('web: the games picker') && browser.pages().length === 1,
        'More Games opens the games picker, whatever links.json says');
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: address });
  const copied = await page.evaluate(async () => {
    if (!Module.brakkel.copyText('I sailed 12 rounds')) return 'no clipboard';
    await new Promise((done) => setTimeout(done, 200));
    return navigator.clipboard.readText();
  });
  check(copied === 'I sailed 12 rounds', `a shared text reaches the clipboard (${copied})`);
  await page.unroute('**/links.json');

  // A landscape tab shows the phone-shaped scene centred, with bands beside it.
  await page.setViewportSize({ width: 1200, height: 600 });
  await frames(page, 30);
  const wide = await shot(page, 'landscape');
  const at = (x, y) => wide.rgb.subarray((y * wide.width + x) * 3, (y * wide.width + x) * 3 + 3);
  const dark = (px) => px[0] + px[1] + px[2] < 30;
  check(dark(at(10, 300)) && dark(at(1190, 300)) && !dark(at(600, 300)),
        'a landscape tab has bands beside the scene');
  await page.setViewportSize({ width: 400, height: 600 });

  for (const scene of ['pellix', 'drimble', 'tundrel']) {
    page = await open(`./?scene=${scene}`);
    const first = await page.evaluate(() => document.documentElement.dataset.packagesAtStart);
    check(first.split(' ').sort().join(' ') === [scene, 'shared', 'font'].sort().join(' '),
          `${scene} waited only for its own, the shared content and the labels' font (${first})`);
    await frames(page, 90);
    const picture = await shot(page, scene);
    check(colourCount(picture) > 8 && changedShare(picture, blank) > 0.3, `${scene} is drawn`);
    await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                               { timeout: 60000 });
    check((await page.evaluate(() => document.documentElement.dataset.packages)).includes('main'),
          `after ${scene}'s start the main game's content arrives`);
  }
  // ?marks=1: the one-dot scene's colour marks for this visit; their pictures come with the
  // scene's package (the missing-file check below covers them once a run has started).
  page = await open('./?scene=pellix&marks=1');
  check(logged('web: colour marks on for this visit'), 'the address turns the colour marks on');
  await frames(page, 30);
  await page.mouse.click(200, 450);
  await frames(page, 240);
  check(colourCount(await shot(page, 'pellix-marks')) > 8, 'pellix with colour marks is drawn');
  // WebGL's own complaints (Chromium's "WebGL: ..." and "[.WebGL-...] GL_INVALID_...") on any
  // of the loads above.
  const complaints = logs.filter((line) => /: (WebGL: |\[\.WebGL-)|GL_INVALID|GL ERROR/.test(line));
  check(complaints.length === 0,
        `no WebGL warning or error in the console (${complaints.length}: ${complaints.slice(0, 3).join('; ')})`);
  const missing = logs.filter((line) => MISSING.test(line));
  check(missing.length === 0, `no scene looked for a file that was not there (${missing.slice(0, 3).join('; ')})`);

  // A second visit with the network off: the title from the offline copy.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await browser.setOffline(true);
  try {
    const offline = await open('./');
    await frames(offline, 60);
    const picture = await shot(offline, 'title-offline');
    const kept = await offline.evaluate(() => navigator.serviceWorker.controller !== null);
    check(kept && colourCount(picture) > 40, 'with the network off the title still appears');
  } finally {
    await browser.setOffline(false);
  }

  // On the wire: Brotli when asked; the page names its manifest, and the manifest its icons.
  const fetchRaw = (path, headers) => new Promise((done, fail) => {
    httpGet(new URL(path, address), { headers }, (reply) => {
      const parts = [];
      reply.on('data', (part) => parts.push(part));
      reply.on('end', () => done({ reply, body: Buffer.concat(parts) }));
    }).on('error', fail);
  });
  const index = (await fetchRaw('./', {})).body.toString();
  const wasm = index.match(/"brakkel\.wasm":"([^"]+)"/)[1];
  const packed = await fetchRaw(wasm, { 'Accept-Encoding': 'gzip, deflate, br' });
  check(packed.reply.headers['content-encoding'] === 'br' &&
        /immutable/.test(packed.reply.headers['cache-control']),
        `the WebAssembly comes in Brotli, kept for good (${packed.body.length} bytes)`);
  const manifestName = index.match(/manifest\.href = '([^']+)'/)[1];
  const linked = await page.evaluate(() => (document.querySelector('link[rel="manifest"]') || {}).href || '');
  check(linked.endsWith(manifestName), `the page links its manifest once the game shows (${linked})`);
  const manifest = JSON.parse((await fetchRaw(manifestName, {})).body.toString());
  const icons = [];
  for (const icon of manifest.icons || []) {
    const { reply, body } = await fetchRaw(icon.src, {});
    const size = reply.statusCode === 200 ? decodePng(body).width : 0;
    icons.push(`${icon.sizes}:${size}`);
  }
  check(manifest.name === 'Brakkel' && manifest.display === 'standalone' &&
        manifest.orientation === 'portrait' && icons.join(' ') === '192x192:192 512x512:512',
        `the manifest names the game and its icons (${icons.join(' ')})`);

  // Where the browser shares files, a shared picture goes to its share sheet.
  const sheet = await page.evaluate(async () => {
    let shared = null;
    navigator.canShare = (data) => Boolean(data.files);
    navigator.share = (data) => { shared = data; return Promise.resolve(); };
    FS.writeFile('/data/share.jpg', new Uint8Array([0xff, 0xd8, 1, 0xff, 0xd9]));
    Module.brakkel.offerDownload('/data/share.jpg', 'share.jpg');
    await new Promise((done) => setTimeout(done, 50));
    return shared && shared.files ? `${shared.files[0].name} ${shared.files[0].size}` : 'nothing';
  });
  check(sheet === 'share.jpg 5', `a picture goes to the share sheet where there is one (${sheet})`);
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  writeFileSync(join(shots, 'console.txt'), logs.join('\n') + '\n');
}

if (failures.length) {
  console.log(`browser test: ${failures.length} failed; the page's console is in ${join(shots, 'console.txt')}`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('browser test: ok');
