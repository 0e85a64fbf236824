// The sprite benchmark's page (build/web/site/bench/): it runs a few frames from the address's
// settings, prints its line with the frame's time, the sprite count and the renderer, and its
// phases; a bad setting is said on the console and the default used, as on the desktop. The
// game's page and its worker leave it out. No timings are checked, only that there are some
// (the page's clock moves in steps of 0.1 ms).
//
//   node web/test/bench-page-test.mjs http://127.0.0.1:PORT/
import { chromium } from 'playwright-core';
import { findChromium } from './find-chromium.mjs';

const [address] = process.argv.slice(2);
if (!address) {
  console.error('usage: bench-page-test.mjs ADDRESS');
  process.exit(2);
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

const cases = [
  { query: 'n=40&scale=0.5&frames=3', sprites: 40, scale: '0.5', warnings: [] },
  // A bad count falls back to the desktop's 2000 sprites: the dearest case, still a few seconds.
  { query: 'n=4x&scale=0&frames=2', sprites: 2000, scale: '1',
    warnings: ['n=4x is not a count; using 2000', 'scale=0 is not a scale above 0; using 1'] },
];

const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--no-first-run'],
});
try {
  // The game neither loads the benchmark nor keeps it for offline visits.
  const site = await Promise.all(['./', 'sw.js'].map(async (path) => (await fetch(new URL(path, address))).text()));
  check(site.every((text) => text.length > 0 && !text.includes('bench')),
        'the game\'s page and its service worker do not name the benchmark');
  for (const c of cases) {
    const page = await browser.newPage({ viewport: { width: 640, height: 960 } });
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    page.on('pageerror', (e) => failures.push(`bench/?${c.query}: page error ${e.message}`));
    await page.goto(new URL(`bench/?${c.query}`, address).href);
    for (let i = 0; i < 600 && !lines.some((l) => l.startsWith('brakkel phases_ms')); i++) {
      await page.waitForTimeout(100);
    }
    const line = lines.find((l) => l.includes('ms_per_frame=')) || '';
    const got = line.match(/^brakkel sprites=(\d+) scale=(\S+) ms_per_frame=([0-9.]+) engine_ms=([0-9.]+) renderer=(.+)$/);
    check(got && Number(got[1]) === c.sprites && got[2] === c.scale && Number(got[3]) > 0 &&
          Number(got[4]) >= 0 && /\S/.test(got[5]),
          `bench/?${c.query}: ${c.sprites} sprites at scale ${c.scale}, a time a frame and the renderer (${line || lines.slice(-3).join(' | ')})`);
    const phases = lines.find((l) => l.startsWith('brakkel phases_ms')) || '';
    const parts = [...phases.matchAll(/(update|draw|end|read)=([0-9.]+)/g)];
    check(parts.length === 4 && parts.every((p) => Number(p[2]) >= 0) &&
          parts.reduce((sum, p) => sum + Number(p[2]), 0) > 0,
          `bench/?${c.query}: the frame's phases (${phases})`);
    const said = c.warnings.filter((w) => lines.some((l) => l.includes(`bench_sprites: ${w}`)));
    const others = lines.filter((l) => / is not a /.test(l)).length;
    check(said.length === c.warnings.length && others === c.warnings.length,
          `bench/?${c.query}: ${c.warnings.length ? c.warnings.join('; ') : 'no complaint about the settings'}`);
    await page.close();
  }
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await browser.close();
}

if (failures.length) {
  console.log(`bench page test: ${failures.length} failed`);
  for (const f of failures) console.log(`  ${f}`);
  process.exit(1);
}
console.log('bench page test: ok');
