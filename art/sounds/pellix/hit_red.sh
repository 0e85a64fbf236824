# A red dot hit: a low buzzing drop and a short burst.
set -euo pipefail
. "$SOUND_LIB"
synth buzz.wav 0.5 square 330-80 sine 165-40 -- lowpass 1800 fade q 0.002 0.5 0.4
synth burst.wav 0.35 brownnoise -- lowpass 1200 fade q 0.002 0.35 0.33
mix mixed.wav buzz.wav burst.wav:0.8
$SOX mixed.wav "$1" gain -n -2
