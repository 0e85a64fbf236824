# A blue dot collected: a short soft bell blip (E6 gliding up a little).
set -euo pipefail
. "$SOUND_LIB"
synth tone.wav 0.16 sine 1318.5-1480 sine 2637 -- fade q 0.002 0.16 0.14
$SOX tone.wav "$1" lowpass 7000 gain -n -4
