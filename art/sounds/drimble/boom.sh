# A ring catches the point: a bright pop that falls away into a glassy shimmer.
set -euo pipefail
. "$SOUND_LIB"
synth pop.wav 0.12 whitenoise -- highpass 600 lowpass 6000 fade q 0.001 0.12 0.1
synth drop.wav 0.5 sine 900-120 -- fade q 0.002 0.5 0.45
synth body.wav 0.7 brownnoise -- lowpass 500 fade q 0.002 0.7 0.65 vol 0.8
synth glass.wav 0.9 sine 1760 sine 2637 -- fade q 0.005 0.9 0.85 tremolo 12 50 vol 0.35
mix mixed.wav pop.wav drop.wav:0.9 body.wav glass.wav:0.7
$SOX mixed.wav "$1" gain -n -1
