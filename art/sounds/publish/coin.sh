# Coin: two quick bright notes (B5 then E6).
set -euo pipefail
. "$SOUND_LIB"
synth a.wav 0.07 square 987.8 sine 987.8 -- fade q 0.002 0.07 0.01
synth b.wav 0.28 square 1318.5 sine 1318.5 -- fade q 0.002 0.28 0.26
$SOX a.wav b.wav joined.wav lowpass 6000
$SOX joined.wav "$1" gain -n -5
