// What the game opens on the page: an init script that wraps the page's file system as the game
// starts (before main), so that every content file the game reads is noted in window.__opened.
// Used by web/record-title (the title's package) and the browser test (that package suffices).
export function noteOpenedFiles() {
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      module = value;
      if (!value || !Array.isArray(value.preRun)) return;
      value.preRun.push(() => {
        const opened = new Set();
        window.__opened = opened;
        const open = FS.open;
        // Reads only: the page itself writes each package's files in.
        const reading = (flags) => (typeof flags === 'string' ? flags === 'r' : (flags & 3) === 0);
        FS.open = function (path, flags, ...rest) {
          const stream = open.call(this, path, flags, ...rest);
          const name = stream && stream.path ? stream.path : String(path);
          if (reading(flags) && (name.startsWith('/content/') || name.startsWith('/usr/'))) {
            opened.add(name);
          }
          return stream;
        };
      });
    },
  });
}

// The files opened so far, sorted, as the page names them (/content/..., /usr/...).
export async function openedFiles(page) {
  return page.evaluate(() => [...(window.__opened || [])].sort());
}
