#!/usr/bin/env bash
# Runs one window test under its own X server with a private home and configuration folder.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" GDK_BACKEND=x11 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$@"
