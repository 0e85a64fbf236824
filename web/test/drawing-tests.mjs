// Runs the engine's drawing tests (drawing-tests.html, built by web/test/run) in headless
// Chromium twice: on WebGL 2, where batches go through the engine's own GL program, and on
// WebGL 1 (?webgl=1), where they go through SDL. The page's own test checks which way batches
// went. Fails when a test fails on either.
//
//   node web/test/drawing-tests.mjs FOLDER [GTEST ARGUMENTS]
//   BK_DRAWING_TESTS_VERBOSE=1 ... prints each page's whole console
import { createServer } from 'node:http';
import { mkdtempSync, readFile, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';
import { findChromium } from './find-chromium.mjs';

const [folder, ...gtestArgs] = process.argv.slice(2);
if (!folder) {
  console.error('usage: drawing-tests.mjs FOLDER [GTEST ARGUMENTS]');
  process.exit(2);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, reply) => {
  const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  readFile(join(folder, path), (error, body) => {
    if (error) {
      reply.writeHead(404).end();
      return;
    }
    reply.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
    reply.end(body);
  });
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const address = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(join(tmpdir(), 'brakkel-drawing-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(),
  headless: true,
  viewport: { width: 640, height: 960 },
  args: [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic',
  ],
});

const failures = [];
const modes = [{ name: 'WebGL 2', query: '' }, { name: 'WebGL 1', query: 'webgl=1' }];
try {
  for (const mode of modes) {
    const page = await browser.newPage();
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    page.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
    const query = new URLSearchParams(mode.query);
    if (gtestArgs.length) query.set('args', gtestArgs.join(' '));
    const started = Date.now();
    await page.goto(`${address}drawing-tests.html?${query}`);
    await page.waitForFunction(() => document.documentElement.dataset.exitCode !== undefined,
                               null, { timeout: 15 * 60 * 1000, polling: 500 });
    const code = Number(await page.evaluate(() => document.documentElement.dataset.exitCode));
    await page.close();
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`drawing tests on ${mode.name} (${seconds} s): exit ${code}`);
    if (process.env.BK_DRAWING_TESTS_VERBOSE) for (const line of lines) console.log(`  > ${line}`);
    for (const line of lines.filter((l) => /^\[ *(PASSED|FAILED|SKIPPED) *\]|^\[=+\]/.test(l)))
      console.log(`  ${line}`);
    // A skip counts as a pass here too; say which, on lines ./test gathers.
    const skips = new Set(lines.map((l) => /^\[ *SKIPPED *\] ([A-Za-z_][\w/.]*)/.exec(l)?.[1])
      .filter(Boolean));
    for (const name of skips) console.log(`SKIPPED: drawing test on ${mode.name}: ${name}`);
    const ran = lines.some((l) => /^\[=+\] \d+ tests? from .* ran\./.test(l));
    if (code !== 0 || !ran) {
      for (const line of lines.filter((l) => /Failure|Expected|Which is|Actual|got |abort|error/.test(l)))
        console.log(`  | ${line}`);
      failures.push(`${mode.name}: the drawing tests failed (exit ${code})`);
    }
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
for (const f of failures) console.log(`FAIL ${f}`);
process.exit(failures.length ? 1 : 0);
