# Game over: a sad, falling "wah wah wah waaah".
set -euo pipefail
. "$SOUND_LIB"
horn() { synth "$1" "$3" sawtooth "$2" triangle "$2" -- lowpass 1400 fade q 0.03 "$3" 0.1; }
sequence falling.wav 0.3 horn G4:1 F#4:1 F4:1 E4:3
$SOX falling.wav "$1" tremolo 5 30 gain -n -2
