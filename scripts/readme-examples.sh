#!/usr/bin/env bash
# Runs the host tool's examples in README.md as written (every indented line that calls
# build/release/tools/qvextrel-host, directly or through xvfb-run), from the checkout's folder,
# and checks what the README says of each: the levels and sizes it states, and the files it
# says are alike. HOME is a new scratch folder whose ~/.vst3 holds the bundle just built, so that
# the user's own installation and settings are left alone. Each example must succeed and write
# nothing outside build/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build="$root/build/release"
host="$build/tools/qvextrel-host"
# The script's own folder, removed by the script alone.
home="$(mktemp -d "$build/readme-home-XXXXXX")"
trap 'rm -rf -- "$home"' EXIT
mkdir -p "$home/.vst3" "$home/checks"
cp -r "$build/qVextrel_artefacts/Release/VST3/qVextrel.vst3" "$home/.vst3/"
bundle="$home/.vst3/qVextrel.vst3"

cd "$root"
mapfile -t examples < <(grep -E '^    (xvfb-run .*)?build/release/tools/qvextrel-host ' README.md | sed 's/^    //')
[ ${#examples[@]} -gt 0 ] || { echo "no host tool examples found in README.md" >&2; exit 1; }

untracked() { git status --porcelain --untracked-files=all 2>/dev/null || true; }
before="$(untracked)"

failures=0
out=""
complain() { echo "README example: $*" >&2; failures=$((failures + 1)); }

# run ARGUMENTS...: the tool as an example runs it, for a comparison the README makes; its
# output in $out.
run() { out="$(HOME="$home" "$host" "$@" 2>&1)" || { echo "$out" >&2; complain "failed: qvextrel-host $*"; }; }

# level SECTION CHANNEL KIND [DECIMALS]: a level that the run printed (Input or Output, peak or
# rms), rounded to two decimals as the README gives it, or to DECIMALS.
level() {
    awk -v section="$1:" -v channel="$2:" -v kind="$3" -v decimals="${4:-2}" '
        $0 == section { inside = 1; next }
        /^[^ ]/ { inside = 0 }
        inside && $1 == "ch" && $2 == channel {
            for (i = 3; i < NF; i++) if ($i == kind) { value = $(i + 1); sub(",", "", value); printf "%.*f\n", decimals, value }
        }' <<< "$out"
}

# section NAME: the lines of the levels the run printed for Input or Output.
section() { awk -v section="$1:" '$0 == section { inside = 1; next } /^[^ ]/ { inside = 0 } inside' <<< "$out"; }

expectLevels() {  # expectLevels SECTION KIND VALUE: both channels
    local ch actual
    for ch in 0 1; do
        actual="$(level "$1" "$ch" "$2")"
        [ "$actual" = "$3" ] || complain "$1 $2 of channel $ch is $actual, the README says $3"
    done
}

expectText() {  # expectText TEXT...: each in the output
    local text
    for text in "$@"; do
        grep -qF -- "$text" <<< "$out" || complain "the output lacks \"$text\""
    done
}

expectImage() {  # expectImage FILE WIDTH HEIGHT: a PNG of that size
    local size
    size="$(od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')"
    [ "$size" = "$2 $3" ] || complain "$1 is $size pixels, the README says $2 x $3"
}

# check EXAMPLE: what the README says of it, on its output in $out.
check() {
    local rms0 rms1 gained
    case "$1" in
        *" info "*)
            # The seven parameters: the plug-in's six, then the host's own "Bypass".
            expectText 'Parameters (7):' '6  "Bypass"' ;;
        *"--output build/demo.wav"*)
            # Four seconds of the demo, which the plug-in passes unchanged by default.
            expectText "Processed 192000 samples at 48000 Hz"
            [ "$(section Input)" = "$(section Output)" ] || complain "the demo did not pass unchanged" ;;
        *"--output build/side.wav"*)
            # The side part of the demo, 6 dB down: against the same run at 0 dB.
            rms0="$(level Output 0 rms 6)"; rms1="$(level Output 1 rms 6)"
            gained="$(section Output)"
            run process "$bundle" --input build/demo.wav --param mid=off --output "$home/checks/side-0dB.wav"
            awk -v a="$rms0" -v b="$(level Output 0 rms 6)" -v c="$rms1" -v d="$(level Output 1 rms 6)" \
                'BEGIN { exit !(b > 0 && d > 0 && sprintf ("%.0f", 20 * log (a / b) / log (10)) == "-6" \
                                && sprintf ("%.0f", 20 * log (c / d) / log (10)) == "-6") }' \
                || complain "build/side.wav is not 6 dB below the side part ($gained)" ;;
        *"--output build/with-sidechain.wav"*)
            # The same output as the same run without a side chain.
            run process "$bundle" --input build/demo.wav --output "$home/checks/without-sidechain.wav"
            cmp -s build/with-sidechain.wav "$home/checks/without-sidechain.wav" \
                || complain "build/with-sidechain.wav differs from the run without a side chain" ;;
        *"--output build/transient.wav"*)
            expectLevels Output rms 0.04
            expectLevels Input rms 0.24 ;;
        *"--save build/project.state"*)
            expectText "Saved the state to $root/build/project.state" ;;
        *"--restore build/project.state"*)
            expectText '"Gain": 0.0 dB -> -60.0 dB' '"Dry/Wet": 100% -> 50%' '"Side": On -> Off' ;;
        *"--output build/from-state.wav"*)
            # The mid part at half its level: against the mid part alone.
            expectLevels Output peak 0.27
            run process "$bundle" --input build/demo.wav --param Side=off --output "$home/checks/mid.wav"
            expectLevels Output peak 0.54 ;;
        *"--output build/editor.png"*)
            expectText "Wrote a 1100 x 600 snapshot"
            expectImage build/editor.png 1100 600 ;;
        *"--output build/editor-large.png"*)
            expectText "Wrote a 2200 x 1200 snapshot"
            expectImage build/editor-large.png 2200 1200 ;;
        *" --help")
            expectText "qvextrel-host info <bundle>" "qvextrel-host process <bundle>" "qvextrel-host state <bundle>" \
                       "qvextrel-host editor <bundle>" "(default 2)" "(default 48000)" "(default 512)" ;;
        *)
            complain "no check for: $1 (add what the README says of it to scripts/readme-examples.sh)" ;;
    esac
}

for example in "${examples[@]}"; do
    printf '\n$ %s\n' "$example"
    out="$(HOME="$home" bash -c "$example" 2>&1)" || { echo "$out"; echo "README example failed: $example" >&2; exit 1; }
    printf '%s\n' "$out"
    check "$example"
done

if [ "$(untracked)" != "$before" ]; then
    echo "README examples left files in the checkout:" >&2
    diff <(echo "$before") <(untracked) >&2 || true
    exit 1
fi

[ "$failures" -eq 0 ] || { echo "README examples: $failures statement(s) of the README do not hold" >&2; exit 1; }
step "README examples: all ${#examples[@]} ran and show what the README says"
