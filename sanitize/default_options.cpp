// Default options for the sanitizer runtime, linked into every executable of the sanitized
// build. ASAN_OPTIONS still overrides them one by one.
//
// intercept_tls_get_addr=0: this runtime guesses the bounds of a library's dynamic TLS block
// from the two words before it, a header glibc stopped writing long ago. When the block that
// glibc mallocs for the GL driver's TLS lands 16 bytes past a page boundary, the guess reads an
// allocator header instead, and the leak check at exit scans a wild range and dies ("Tracer
// caught signal 11"). Where the block lands depends on every earlier allocation, so any change
// can start or stop it. Without the interception the blocks are still scanned, as heap blocks
// reachable from the thread's TLS.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
