// Where the browser the page tests drive lives: BRAKKEL_CHROMIUM first, then the PATH.
import { execFileSync } from 'node:child_process';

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
