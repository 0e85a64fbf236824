# The point running: a soft electric hum with a quick shimmer over it. 2 s; every tremolo
# makes whole cycles in that time, so the loop joins without a bump.
set -euo pipefail
. "$SOUND_LIB"
synth hum.wav 2 sine 110 sine 165 -- tremolo 8 35 vol 0.9
synth buzz.wav 2 sawtooth 220 -- lowpass 700 tremolo 4 60 vol 0.25
synth air.wav 2 pinknoise -- bandpass 2600 1.5q tremolo 2 70 vol 0.35
mix mixed.wav hum.wav buzz.wav air.wav
$SOX mixed.wav "$1" gain -n -7
