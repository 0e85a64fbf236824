# Title and play music: a sunny 8-bar loop in C major at 120 beats per minute
# (C Am F G twice), plucked melody over ukulele-like off-beat chords, bass and
# a soft kick and shaker. 16 s, every note ends inside its slot so it loops.
set -euo pipefail
. "$SOUND_LIB"
STEP=0.25 # one eighth note

lead() { synth "$1" "$3" pluck "$2" sine "$2" -- vol 0.9 fade q 0.004 "$3" 0.12 treble -2; }
bass() { synth "$1" "$3" pluck "$2" triangle "$2" -- lowpass 900 vol 1.0 fade q 0.004 "$3" 0.08; }
chord() {
    local root=${2%%/*} rest=${2#*/}
    local third=${rest%%/*} fifth=${rest#*/}
    synth "$1" "$3" pluck "$root" pluck "$third" pluck "$fifth" -- highpass 250 fade q 0.003 "$3" 0.1
}
kick() { synth "$1" "$3" sine 130+42 -- fade q 0.002 "$3" 0.22 vol 1.0; }
shaker() { synth "$1" "$3" whitenoise -- highpass 6000 fade q 0.002 0.06 0.055 vol 0.5; }
accent() { synth "$1" "$3" whitenoise -- highpass 5000 fade q 0.002 0.09 0.08 vol 0.8; }

sequence melody.wav $STEP lead \
    E5:1 G5:1 C6:2 G5:1 E5:1 G5:2 \
    A5:1 C6:1 E6:2 C6:1 A5:1 C6:2 \
    F5:1 A5:1 C6:2 A5:1 F5:1 A5:1 C6:1 \
    D6:2 B5:1 G5:1 B5:2 D6:2 \
    E6:2 D6:1 C6:1 G5:2 E5:2 \
    A5:1 B5:1 C6:1 E6:1 D6:2 C6:2 \
    A5:2 C6:1 A5:1 F5:1 G5:1 A5:2 \
    G5:1 A5:1 B5:1 D6:1 G5:2 -:2

bassline() {
    local bar
    for bar in "$@"; do
        set -- ${bar//,/ }
        printf '%s ' "$1:2" "$2:1" "$1:1" "$3:2" "$4:2"
    done
}
# shellcheck disable=SC2046
sequence basstrack.wav $STEP bass $(bassline C3,C4,G2,E3 A2,A3,E3,C3 F2,F3,C3,A2 G2,G3,D3,B2 \
    C3,C4,G2,E3 A2,A3,E3,C3 F2,F3,C3,A2 G2,G3,D3,B2)

chords=()
for c in C4/E4/G4 C4/E4/A4 C4/F4/A4 B3/D4/G4 C4/E4/G4 C4/E4/A4 C4/F4/A4 B3/D4/G4; do
    chords+=(-:1 "$c:1" -:1 "$c:1" -:1 "$c:1" -:1 "$c:1")
done
sequence chordtrack.wav $STEP chord "${chords[@]}"

beat=()
hats=()
for bar in 1 2 3 4 5 6 7 8; do
    beat+=(K:2 -:2 K:2 -:2)
    hats+=(S:1 A:1 S:1 A:1 S:1 A:1 S:1 A:1)
done
sequence kicks.wav $STEP kick "${beat[@]}"
drum() { if [ "$2" = A ]; then accent "$@"; else shaker "$@"; fi; }
sequence shakers.wav $STEP drum "${hats[@]}"

mix mixed.wav melody.wav:0.55 basstrack.wav:0.7 chordtrack.wav:0.3 kicks.wav:0.45 shakers.wav:0.12
$SOX mixed.wav "$1" gain -n -1
