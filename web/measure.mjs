// What the page costs a player: for each network, in a fresh headless Chromium, the bytes that
// came over the network before the first frame, the time to it, the bytes of the whole game
// (every content package), and what a second visit fetches again. Run by web/measure.
//
//   node web/measure.mjs http://127.0.0.1:PORT/ CHROMIUM
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const [address, executablePath] = process.argv.slice(2);
const networks = [
  { name: 'loopback', conditions: null },
  { name: '10 Mbit/s, 40 ms', conditions: { latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 } },
  { name: '1.6 Mbit/s, 150 ms', conditions: { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 } },
];

// The network's bytes of one visit, counted from the browser's own records.
async function visit(context, conditions) {
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
  if (conditions) await cdp.send('Network.emulateNetworkConditions', { offline: false, ...conditions });
  const requests = new Map();
  let navigationAt = null;
  cdp.on('Network.requestWillBeSent', (e) => {
    if (navigationAt === null && e.type === 'Document') navigationAt = e.timestamp;
    requests.set(e.requestId, { url: e.request.url, local: false, bytes: 0, done: null });
  });
  cdp.on('Network.responseReceived', (e) => {
    const r = requests.get(e.requestId);
    if (r) r.local = e.response.fromServiceWorker || e.response.fromDiskCache || e.response.fromPrefetchCache;
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) Object.assign(r, { bytes: e.encodedDataLength, done: e.timestamp });
  });
  await page.goto(address);
  await page.waitForFunction(() => window.__startedAt !== undefined, null, { timeout: 180000, polling: 50 });
  const startedAt = await page.evaluate(() => window.__startedAt);
  await page.waitForFunction(() => document.documentElement.dataset.content === 'all', null,
                             { timeout: 300000, polling: 100 });
  await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
  const startedMono = navigationAt + startedAt / 1000;
  const network = [...requests.values()].filter((r) => !r.local && r.done !== null);
  const sum = (list) => list.reduce((n, r) => n + r.bytes, 0);
  const result = {
    beforeFirstFrame: sum(network.filter((r) => r.done <= startedMono)),
    beforeFirstFrameFiles: network.filter((r) => r.done <= startedMono)
      .map((r) => `${new URL(r.url).pathname.replace(/^\//, '') || 'index'} ${(r.bytes / 1024).toFixed(0)}`),
    firstFrameMs: startedAt,
    packages: sum(network.filter((r) => /\/content-[a-z]+-[0-9a-f]+\.pack$/.test(r.url))),
    wasm: sum(network.filter((r) => /\.wasm$/.test(r.url))),
    all: sum(network),
    fromNetwork: network.map((r) => new URL(r.url).pathname),
    local: [...requests.values()].filter((r) => r.local).length,
  };
  await cdp.detach();
  return result;
}

const launch = (profile) => chromium.launchPersistentContext(profile, {
  executablePath, headless: true, viewport: { width: 360, height: 780 },
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'],
});

const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
for (const { name, conditions } of networks) {
  const profile = mkdtempSync(join(tmpdir(), 'brakkel-measure-'));
  const context = await launch(profile);
  await context.addInitScript(() => {
    new MutationObserver(() => {
      if (document.documentElement.dataset.state === 'started' && window.__startedAt === undefined) {
        window.__startedAt = performance.now();
      }
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-state'] });
  });
  try {
    const first = await visit(context, conditions);
    const second = await visit(context, conditions);
    console.log(`${name}:`);
    console.log(`  before the first frame ${kib(first.beforeFirstFrame)}, first frame at ${(first.firstFrameMs / 1000).toFixed(2)} s`);
    if (!conditions) console.log(`    (${first.beforeFirstFrameFiles.join(', ')} KiB)`);
    console.log(`  the whole first visit ${kib(first.all)} (content packages ${kib(first.packages)}, WebAssembly ${kib(first.wasm)})`);
    console.log(`  second visit: ${kib(second.all)} from the network (${second.fromNetwork.join(' ') || 'nothing'}), ` +
                `${second.local} answers kept; first frame at ${(second.firstFrameMs / 1000).toFixed(2)} s`);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}
