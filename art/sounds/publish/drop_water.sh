# A coin falls into the sea: a bubbly plop and a small splash.
set -euo pipefail
. "$SOUND_LIB"
synth plop.wav 0.12 sine 320+1100 -- fade q 0.002 0.12 0.09
synth splash.wav 0.35 whitenoise -- highpass 1500 lowpass 7000 fade q 0.005 0.35 0.32 vol 0.5
silence gap.wav 0.03
$SOX gap.wav splash.wav splash_late.wav trim 0 0.35
mix mixed.wav plop.wav splash_late.wav
$SOX mixed.wav "$1" gain -n -2
