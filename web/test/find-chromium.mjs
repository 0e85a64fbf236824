// The browser the page tests drive (BRAKKEL_CHROMIUM first, then the PATH), and what each of them
// starts with: its checks and a phone-sized page.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.BRAKKEL_CHROMIUM) return process.env.BRAKKEL_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium found: install it or set BRAKKEL_CHROMIUM');
}

// The flags every page test starts Chromium with: software WebGL, and none of the browser's own
// traffic (this machine's network is closed, and its refusals only slow the start).
export const chromiumArgs = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic',
];

// A line for each check, and the failed ones kept for the test's verdict.
export function checks() {
  const failures = [];
  function check(ok, what) {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
    if (!ok) failures.push(what);
  }
  return { check, failures };
}

// Chromium with a profile of its own, whose storage lasts over the page's reloads, on a page of
// `width` x `height` CSS pixels with fingers for the mouse (unless `touch` is false); close()
// ends it and removes the profile.
export async function launchPage({ width = 390, height = 844, touch = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'brakkel-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width, height },
    ...(touch ? { hasTouch: true, isMobile: true } : {}),
    deviceScaleFactor: 1,
    args: [...chromiumArgs, '--autoplay-policy=no-user-gesture-required'],
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
