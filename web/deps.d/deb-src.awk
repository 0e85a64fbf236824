# Turns apt source entries into deb-src entries for the same archives.
# Reads deb822 (.sources) files when FORMAT=deb822, one-line (.list) files otherwise.
# Existing deb-src entries are dropped: each archive gets exactly one.

function flush(   i, out) {
    if (n && has_deb) {
        for (i = 1; i <= n; i++) {
            out = lines[i]
            if (tolower(out) ~ /^types:/) out = "Types: deb-src"
            print out
        }
        print ""
    }
    n = 0
    has_deb = 0
}

FORMAT == "deb822" {
    if ($0 ~ /^[ \t]*#/) next
    if ($0 ~ /^[ \t]*$/) { flush(); next }
    lines[++n] = $0
    if (tolower($0) ~ /^types:/) {
        for (i = 2; i <= NF; i++) if ($i == "deb") has_deb = 1
    }
    next
}

FORMAT != "deb822" && $1 == "deb" {
    $1 = "deb-src"
    print
}

END { flush() }
