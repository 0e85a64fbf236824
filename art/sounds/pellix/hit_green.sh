# A green sweep: a quick rising arpeggio over an airy whoosh.
set -euo pipefail
. "$SOUND_LIB"
synth a.wav 0.06 triangle 784 -- fade q 0.002 0.06 0.02
synth b.wav 0.06 triangle 988 -- fade q 0.002 0.06 0.02
synth c.wav 0.06 triangle 1175 -- fade q 0.002 0.06 0.02
synth d.wav 0.3 triangle 1568 sine 3136 -- fade q 0.002 0.3 0.27
$SOX a.wav b.wav c.wav d.wav notes.wav
synth air.wav 0.48 pinknoise -- highpass 1500 lowpass 6000 fade q 0.05 0.48 0.35 vol 0.35
mix mixed.wav notes.wav air.wav
$SOX mixed.wav "$1" gain -n -3
