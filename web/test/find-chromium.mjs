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
