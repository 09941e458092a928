#!/usr/bin/env bash
# Runs one window test under its own X server with a private home and configuration folder.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" GDK_BACKEND=x11 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
# OMBRELIX_TEST_SCREEN gives the screen's size for tests that need a small one.
exec xvfb-run -a -s "-screen 0 ${OMBRELIX_TEST_SCREEN:-1600x1200}x24" "$@"
