# Cut-scene fanfare: a short brass call (G G G C, then a C major chord) over a
# cymbal swell and a ship's bell.
set -euo pipefail
. "$SOUND_LIB"
brass() {
    synth "$1" "$3" sawtooth "$2" square "$2" -- lowpass 2200 fade q 0.02 "$3" 0.08
}
low() { brass "$@"; }
sequence top.wav 0.16 brass G4:1 G4:1 G4:1 C5:5 -:1 E5:6 -:2
sequence under.wav 0.16 low E4:1 E4:1 E4:1 G4:5 -:1 C5:6 -:2
synth roll.wav 2.72 whitenoise -- highpass 5000 fade q 0.9 2.72 1.4 vol 0.25
synth bell.wav 2.72 sine 1318.5 sine 1975.5 sine 2637 -- fade q 0.002 2.72 2.6 vol 0.5
silence gap.wav 0.5
$SOX gap.wav bell.wav bell_late.wav trim 0 2.72
mix mixed.wav top.wav:0.9 under.wav:0.5 roll.wav:0.12 bell_late.wav:0.6
$SOX mixed.wav "$1" gain -n -1
