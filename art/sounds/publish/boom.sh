# The ship blows up: a deep rumbling explosion.
set -euo pipefail
. "$SOUND_LIB"
synth blast.wav 1.4 brownnoise -- lowpass 900 overdrive 10 fade q 0.003 1.4 1.35
synth thump.wav 0.6 sine 90+30 -- fade q 0.002 0.6 0.55
synth crack.wav 0.15 whitenoise -- highpass 2000 fade q 0.001 0.15 0.14 vol 0.6
mix mixed.wav blast.wav thump.wav:0.9 crack.wav
$SOX mixed.wav "$1" gain -8 compand 0.005,0.4 -70,-70,-40,-20,-10,-6 -5 -90 gain -n -1
