# The other blue blip, a fourth higher (A6), so runs of blue dots alternate like a little tune.
set -euo pipefail
. "$SOUND_LIB"
synth tone.wav 0.16 sine 1760-1975 sine 3520 -- fade q 0.002 0.16 0.14
$SOX tone.wav "$1" lowpass 7000 gain -n -4
