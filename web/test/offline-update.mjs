// The offline copy follows the build, and never mixes two. Makes sites of the linked page with
// web/site.py in a work folder, serves one with web/serve.py, and drives headless Chromium:
//   1. a rebuild landing while the worker installs (the page swapped under it): no kept page
//      names a file its cache lacks;
//   2. a build whose shell alone changed: after one visit online, the new shell shows offline.
//
//   node web/test/offline-update.mjs REPO PAGE_DIR WORK_DIR
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumArgs, findChromium } from './find-chromium.mjs';

const [repo, built, work] = process.argv.slice(2);
if (!repo || !built || !work) {
  console.error('usage: offline-update.mjs REPO PAGE_DIR WORK_DIR');
  process.exit(2);
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// A copy of the linked page, its shell marked (and its script changed, when asked).
function pageCopy(name, shell, script) {
  const dir = join(work, name);
  mkdirSync(dir, { recursive: true });
  for (const file of ['brakkel.wasm', 'brakkel.js', 'brakkel.html']) copyFileSync(join(built, file), join(dir, file));
  if (shell) {
    const html = readFileSync(join(dir, 'brakkel.html'), 'utf8');
    if (!html.includes('<title>Brakkel</title>')) throw new Error('the shell has no <title>');
    writeFileSync(join(dir, 'brakkel.html'), html.replace('<title>Brakkel</title>',
      `<title>Brakkel</title><meta name="brakkel-shell" content="${shell}">`));
  }
  if (script) writeFileSync(join(dir, 'brakkel.js'), readFileSync(join(dir, 'brakkel.js'), 'utf8') + script);
  return dir;
}

function site(page, dir) {
  execFileSync('python3', [join(repo, 'web/site.py'), page, dir, '--jobs', '4'], { stdio: ['ignore', 'ignore', 'inherit'] });
}

const PAGE_FILES = ['index.html', 'index.html.br', 'index.html.gz'];
function copyPage(from, to) {
  for (const file of PAGE_FILES) copyFileSync(join(from, file), join(to, file));
}

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
const served = join(work, 'served');
// The built site lends its compressed twins of the hashed files, so only the rest is made anew.
cpSync(join(repo, 'build/web/site'), served, { recursive: true });
site(pageCopy('page-a', null, null), served);
const pageA = join(work, 'index-a');
mkdirSync(pageA);
copyPage(served, pageA);
// Another build: another script, so its page names a file the first build does not have.
const other = join(work, 'site-c');
cpSync(served, other, { recursive: true });
site(pageCopy('page-c', 'C', '\n// another build\n'), other);

const server = spawn('python3', [join(repo, 'web/serve.py'), '--port', '0', '--quiet', '--site', served],
                     { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((done, fail) => {
  server.stdout.once('data', (line) => done(String(line).trim()));
  server.once('exit', () => fail(new Error('serve.py did not start')));
});

// Each part on a browser of its own, with a fresh profile.
let browser = null;
async function freshBrowser(name) {
  if (browser) await browser.close();
  browser = await chromium.launchPersistentContext(join(work, name), {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 400, height: 600 },
    args: chromiumArgs,
  });
  return browser.pages()[0] || (await browser.newPage());
}

async function visit(page) {
  await page.goto(address);
  await page.waitForFunction(() => ['started', 'failed'].includes(document.documentElement.dataset.state),
                             null, { timeout: 60000 });
  return page.evaluate(() => ({
    state: document.documentElement.dataset.state,
    shell: document.querySelector('meta[name="brakkel-shell"]')?.content || 'A',
  }));
}

// The page registers its worker once every package is in; this waits for that worker's install
// to end, and says how: 'installed' or 'activated' when it kept the build, 'redundant' when not.
const installed = (page) => page.evaluate(async () => {
  const reg = await navigator.serviceWorker.register('sw.js');
  const worker = reg.installing || reg.waiting || reg.active;
  await new Promise((done) => {
    const settled = () => !['parsed', 'installing'].includes(worker.state);
    if (settled()) return done();
    worker.addEventListener('statechange', () => settled() && done());
  });
  return worker.state;
});

// Every page kept offline names only files kept beside it.
const keptPages = (page) => page.evaluate(async () => {
  const found = [];
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    const kept = await cache.match('./');
    if (!kept) continue;
    const build = JSON.parse((await kept.text()).match(/var BUILD = (\{.*\});/)[1]);
    const names = [...Object.values(build.files), ...build.packages.map((p) => p.file)];
    const missing = [];
    for (const file of names) if (!(await cache.match(file))) missing.push(file);
    found.push({ name, missing });
  }
  return found;
});

try {
  // 1. The page changes on the server while the worker installs.
  let page = await freshBrowser('profile-1');
  let release;
  const held = new Promise((done) => { release = done; });
  await page.route(/content-zh-[0-9a-f]+\.pack$/, async (route) => { await held; await route.continue(); });
  const first = await visit(page);
  check(first.state === 'started' && first.shell === 'A', `the first build starts (${first.state}, ${first.shell})`);
  copyPage(other, served);  // a rebuild lands: its page first
  release();
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null, { timeout: 60000 });
  const during = await installed(page);
  const mixed = (await keptPages(page)).filter((cache) => cache.missing.length);
  check(mixed.length === 0, `an install that meets a rebuild keeps no page of another build (${during}; ` +
        mixed.map((cache) => `${cache.name} lacks ${cache.missing.join(' ')}`).join('; ') + ')');
  copyPage(pageA, served);

  // The first build, kept whole.
  page = await freshBrowser('profile-2');
  await visit(page);
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null, { timeout: 60000 });
  const kept = await installed(page);
  check(['installed', 'activated'].includes(kept), `the first build is kept for offline visits (${kept})`);
  await page.evaluate(() => navigator.serviceWorker.ready);

  // 2. A rebuild that changes the shell alone, a visit online, then one offline.
  site(pageCopy('page-b', 'B', null), served);
  const online = await visit(page);
  check(online.shell === 'B', `online, the new shell shows at once (${online.shell})`);
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null, { timeout: 60000 });
  const update = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    const worker = reg.installing || reg.waiting;
    if (!worker) return 'no new worker';
    await new Promise((done) => {
      const settled = () => !['parsed', 'installing'].includes(worker.state);
      if (settled()) return done();
      worker.addEventListener('statechange', () => settled() && done());
    });
    return worker.state;
  });
  check(['installed', 'activated'].includes(update), `the new shell is a new worker (${update})`);
  // The visitor leaves; the next visit has no network.
  await page.close();
  await browser.setOffline(true);
  page = await browser.newPage();
  const offline = await visit(page);
  check(offline.state === 'started' && offline.shell === 'B',
        `offline, the new shell shows and the game starts (${offline.shell}, ${offline.state})`);
  await browser.setOffline(false);
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  if (browser) await browser.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`offline update test: ${failures.length} failed`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('offline update test: ok');
