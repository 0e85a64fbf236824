# Sailing loop: soft sea swell and a breath of wind. 4 s; the swell makes exactly
# two waves in that time, so the loop joins without a bump.
set -euo pipefail
. "$SOUND_LIB"
synth swell.wav 4 brownnoise -- lowpass 500 tremolo 0.5 70 vol 1.2
synth foam.wav 4 pinknoise -- bandpass 1800 1.2q tremolo 0.5 90 vol 0.5
synth wind.wav 4 pinknoise -- bandpass 700 3q tremolo 0.25 40 vol 0.35
mix mixed.wav swell.wav foam.wav wind.wav
$SOX mixed.wav "$1" gain -n -6
