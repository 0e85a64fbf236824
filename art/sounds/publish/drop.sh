# An obstacle hits the globe: a short low thud.
set -euo pipefail
. "$SOUND_LIB"
synth body.wav 0.3 sine 160+45 -- fade q 0.002 0.3 0.27
synth dust.wav 0.3 brownnoise -- lowpass 500 fade q 0.002 0.3 0.28
mix mixed.wav body.wav dust.wav:0.6
$SOX mixed.wav "$1" gain -n -2
