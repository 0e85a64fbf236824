# A coin falls into the sea: a bubbly plop and a small splash.
set -euo pipefail
. "$SOUND_LIB"
synth plop.wav 0.12 sine 320+1100 -- fade q 0.002 0.12 0.09
synth splash.wav 0.3 whitenoise -- highpass 1500 lowpass 6000 fade q 0.005 0.3 0.28 vol 0.5
silence gap.wav 0.03
$SOX gap.wav splash.wav splash_late.wav trim 0 0.33
mix mixed.wav plop.wav splash_late.wav:0.45
$SOX mixed.wav "$1" gain -n -2
