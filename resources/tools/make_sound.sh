#!/usr/bin/env bash
# Writes the completion sound: two short soft tones (a rising fifth), 16-bit PCM mono.
# Usage: bash resources/tools/make_sound.sh [output.wav]
set -euo pipefail
out=${1:-"$(dirname "$0")/../data/sound/completion.wav"}
ffmpeg -v error -y \
  -f lavfi -i "aevalsrc='0.35*sin(2*PI*660*t)*exp(-6*t)*lt(t,0.3)+0.35*sin(2*PI*990*(t-0.3))*exp(-5*(t-0.3))*gte(t,0.3)':s=22050:d=0.9" \
  -fflags +bitexact -map_metadata -1 -c:a pcm_s16le -ac 1 "$out"
