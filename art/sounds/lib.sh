# Helpers for the sound recipes (sourced; art/make sets SOX to a repeatable sox).
# All sounds are mono, 44.1 kHz, 16 bit.
SOX=${SOX:-sox -R -D}
RATE=44100

# synth OUT DURATION SYNTH-ARGS... [-- EFFECTS...]: one synthesised mono clip.
synth() {
    local out=$1 dur=$2 voices=1 arg
    shift 2
    local parts=() effects=() in_effects=0
    for arg in "$@"; do
        if [ "$arg" = "--" ]; then in_effects=1; continue; fi
        if [ $in_effects -eq 1 ]; then effects+=("$arg"); else parts+=("$arg"); fi
    done
    # Each tone of "synth" goes to its own channel; mix them down to one.
    voices=$(printf '%s\n' "${parts[@]}" | grep -cxE 'sine|square|triangle|sawtooth|trapezium|exp|[a-z]*noise|pluck' || true)
    [ "$voices" -ge 1 ] || voices=1
    $SOX -r $RATE -c "$voices" -n -b 16 "$out.voices.wav" synth "$dur" "${parts[@]}" gain -6
    $SOX "$out.voices.wav" -c 1 -b 16 "$out" remix "-" "${effects[@]}"
    rm -f "$out.voices.wav"
}

# silence OUT DURATION
silence() { $SOX -r $RATE -c 1 -n -b 16 "$1" trim 0 "$2"; }

# mix OUT IN[:VOLUME]...: sum the inputs, each scaled by VOLUME (default 1) and by
# 1/count so the sum cannot clip; recipes normalise the result afterwards.
mix() {
    local out=$1 arg args=() vol
    shift
    for arg in "$@"; do
        case $arg in
            *:*) vol=${arg##*:} arg=${arg%:*} ;;
            *) vol=1 ;;
        esac
        args+=(-v "$(awk -v v="$vol" -v n=$# 'BEGIN { printf "%.4f", v / n }')" "$arg")
    done
    if [ $# -eq 1 ]; then $SOX "${args[@]}" "$out"; else $SOX -m "${args[@]}" "$out"; fi
}

# sequence OUT STEP VOICE TOKEN...: a track of notes played one after another.
# A token is NOTE:STEPS (e.g. E5:2) or -:STEPS for a rest; STEP is seconds per step.
# VOICE is a function called as VOICE OUT NOTE DURATION that renders one note; every
# note is cut to its slot, so the track is exactly the sum of the slots long.
sequence() {
    local out=$1 step=$2 voice=$3 token note steps dur file i=0
    shift 3
    local files=()
    mkdir -p notes
    for token in "$@"; do
        note=${token%%:*}
        steps=${token##*:}
        dur=$(awk -v s="$step" -v n="$steps" 'BEGIN { printf "%.6f", s * n }')
        file=notes/$voice-${note//[^A-Za-z0-9]/_}-$steps.wav
        if [ ! -e "$file" ]; then
            if [ "$note" = "-" ]; then silence "$file" "$dur"; else "$voice" "$file" "$note" "$dur"; fi
            # Exact slot length: pad or trim to the sample.
            local samples
            samples=$(awk -v d="$dur" -v r=$RATE 'BEGIN { printf "%d", d * r + 0.5 }')
            $SOX -V1 "$file" "$file.tmp.wav" pad 0 "$dur" trim 0 "${samples}s"
            mv "$file.tmp.wav" "$file"
        fi
        files+=("$file")
        i=$((i + 1))
    done
    $SOX "${files[@]}" "$out"
}
