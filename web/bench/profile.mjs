// Runs the sprite benchmark page once in headless Chromium with the browser's CPU profiler on,
// and prints the page's lines (the frame's time, its phases) and where the timed frames' CPU
// time went: the functions with the most self time, and the share of the WebAssembly, the
// page's JavaScript (SDL's and emscripten's WebGL glue) and the browser's own work. The page
// marks the timed frames (console.profile), so the warm-up and the setting up are left out.
//
//   node profile.mjs ADDRESS N SCALE FRAMES [TOP]     (web/bench/run runs it)
// ADDRESS is the site's (http://127.0.0.1:PORT/) or the bench page's own.
import { chromium } from 'playwright-core';
import { findChromium } from './find-chromium.mjs';

const [address, n, scale, frames, topArg] = process.argv.slice(2);
if (!address || !n || !scale || !frames) {
  console.error('usage: profile.mjs ADDRESS N SCALE FRAMES [TOP]');
  process.exit(2);
}
const top = Number(topArg || 15);

const url = new URL(address.replace(/\/?(bench\/?)?$/, '/bench/'));
url.search = new URLSearchParams({ n, scale, frames, hold: '1' }).toString();

// The same browser as the sprite workloads of the other engines are measured in.
const browser = await chromium.launch({
  executablePath: findChromium(),
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--disable-gpu-vsync', '--disable-frame-rate-limit'],
});
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 640, height: 960 } });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
  await page.goto(url.href);
  await page.waitForFunction(() => typeof window.benchStart === 'function');

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });  // microseconds
  const profiled = new Promise((done) => cdp.once('Profiler.consoleProfileFinished', (e) => done(e.profile)));
  await page.evaluate(() => window.benchStart());
  const timeout = new Promise((_, fail) => setTimeout(() => fail(new Error('no profile in 600 s')), 600000));
  const profile = await Promise.race([profiled, timeout]);
  // The lines come after the profile ends, in the same run of the page's script.
  for (let i = 0; i < 100 && !lines.some((l) => l.includes('phases_ms')); i++) await page.waitForTimeout(50);

  for (const line of lines) if (/^brakkel |^bench_sprites|renderer:|error/.test(line)) console.log(line);
  const timed = Number((lines.find((l) => l.includes('ms_per_frame=')) || '').replace(/.*sprites=\d+ scale=\S+ ms_per_frame=/, '').split(' ')[0]);
  if (!(timed > 0)) throw new Error('the page printed no ms_per_frame line');
  summarise(profile, Number(frames));
} catch (error) {
  failed = true;
  console.error(`profile: ${error.message}`);
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);

// Self time by function (samples' time deltas, not counts, so an uneven sampling weighs right).
function summarise(profile, frameCount) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const self = new Map();
  let total = 0;
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;  // the time until the next sample, ms
    const frame = byId.get(profile.samples[i]).callFrame;
    const where = /^wasm:\/\/|\.wasm$/.test(frame.url) ? 'wasm'
                : frame.url.endsWith('.js') ? 'js' : frame.url ? 'other' : 'browser';
    const key = `${where}\t${frame.functionName || '(anonymous)'}`;
    self.set(key, (self.get(key) || 0) + dt);
    total += dt;
  }
  const kinds = {};
  for (const [key, ms] of self) kinds[key.split('\t')[0]] = (kinds[key.split('\t')[0]] || 0) + ms;
  const share = (ms) => `${(100 * ms / total).toFixed(1).padStart(5)}%`;
  const perFrame = (ms) => `${(ms / frameCount).toFixed(3).padStart(8)} ms/frame`;
  console.log(`profile: ${(total / frameCount).toFixed(3)} ms a frame sampled over ${frameCount} frames ` +
              `(${profile.samples.length} samples; the profiler slows the page)`);
  for (const [kind, label] of [['wasm', 'WebAssembly (the engine, SDL)'], ['js', 'JavaScript (WebGL glue)'],
                               ['browser', 'the browser (WebGL calls, GC, idle)'], ['other', 'other scripts']]) {
    if (kinds[kind]) console.log(`  ${share(kinds[kind])} ${perFrame(kinds[kind])}  ${label}`);
  }
  console.log(`profile: the top ${top} functions by self time`);
  const sorted = [...self].sort((a, b) => b[1] - a[1]).slice(0, top);
  for (const [key, ms] of sorted) {
    const [kind, name] = key.split('\t');
    console.log(`  ${share(ms)} ${perFrame(ms)}  ${kind.padEnd(7)} ${name}`);
  }
}
