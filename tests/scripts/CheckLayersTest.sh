#!/usr/bin/env bash
# The layering check on a small tree: the tree passes as written, and each way of
# writing an include or a link of a higher folder, or of closing a circle of includes,
# makes the check fail and name what it found.
# Usage: CheckLayersTest.sh <path of check-layers.sh>
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree that uses each allowed form: root paths, paths relative to the file's
# folder, angle brackets, indented and spaced lines, system headers, a commented line.
clean=$work/clean
mkdir -p "$clean"/{kernels,videoio,geometry,platform,player/tools,main}
for header in kernels/Kernels.h videoio/Decode.h geometry/Mask.h platform/Launcher.h player/Player.h player/View.h \
    player/tools/Tool.h main/MyFrame.h; do
    printf '#pragma once\n' >"$clean/$header"
done
printf '#include "kernels/Kernels.h"\n#include <vector>\n#include "sqlite3.h"\n' >"$clean/kernels/Kernels.cpp"
printf '#include "../kernels/Kernels.h"\n#include <kernels/Kernels.h>\n' >"$clean/geometry/Mask.cpp"
printf '#include "Player.h"\n#include "tools/Tool.h"\n#include <wx/panel.h>\n// #include "main/MyFrame.h"\n' \
    >"$clean/player/Player.cpp"
printf '#include "Tool.h"\n#include "../View.h"\n#include "../../geometry/Mask.h"\n' >"$clean/player/tools/Tool.cpp"
printf '#include "main/MyFrame.h"\n  #  include <player/Player.h>\n\t#\tinclude "../player/tools/Tool.h"\n' \
    >"$clean/main/MyFrame.cpp"

# Its libraries: each folder links its own and those of folders below it.
printf 'add_library(k_kernels STATIC Kernels.cpp)\n' >"$clean/kernels/CMakeLists.txt"
printf 'add_library(v_videoio STATIC Decode.cpp)\n' >"$clean/videoio/CMakeLists.txt"
printf 'add_library(p_player STATIC Player.cpp)\ntarget_link_libraries(p_player PUBLIC k_kernels  # not m_main (above)\n  )\n' \
    >"$clean/player/CMakeLists.txt"
printf 'add_library(m_main STATIC MyFrame.cpp)\ntarget_link_libraries(m_main PRIVATE p_player\n  k_kernels)\n' \
    >"$clean/main/CMakeLists.txt"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

out=$(bash "$check" "$clean" 2>&1)
[ $? -eq 0 ] || fail "the clean tree is refused: $out"

# label | file | line added to it | file | line added to it | what the report must say
cases=(
    'a path from the root|player/Player.cpp|#include "main/MyFrame.h"|||player/Player.cpp:5 (player) includes main'
    'a path relative to the file|player/Player.cpp|#include "../main/MyFrame.h"|||player/Player.cpp:5 (player) includes main'
    'a relative path from a subfolder|player/tools/Tool.cpp|#include "../../main/MyFrame.h"|||player/tools/Tool.cpp:4 (player) includes main'
    'a path that climbs out and back|player/tools/Tool.cpp|#include "./../../player/../main/MyFrame.h"|||player/tools/Tool.cpp:4 (player) includes main'
    'angle brackets|player/Player.cpp|#include <main/MyFrame.h>|||player/Player.cpp:5 (player) includes main'
    'spaces around the hash|player/Player.cpp|  #  include "main/MyFrame.h"|||player/Player.cpp:5 (player) includes main'
    'tabs around the hash|player/Player.cpp|\t#\tinclude\t"main/MyFrame.h"|||player/Player.cpp:5 (player) includes main'
    'indented angle brackets|player/tools/Tool.cpp|    # include <main/MyFrame.h>|||player/tools/Tool.cpp:4 (player) includes main'
    'a folder of the same layer|geometry/Mask.cpp|#include <platform/Launcher.h>|||geometry/Mask.cpp:3 (geometry) includes platform'
    'a relative path to the same layer|kernels/Kernels.cpp|#include "../videoio/Decode.h"|||kernels/Kernels.cpp:4 (kernels) includes videoio'
    'a relative path out of the tree|player/Player.cpp|#include "../../outside/Thing.h"|||player/Player.cpp:5 includes an unknown folder'
    'a link to a higher folder|player/CMakeLists.txt|target_link_libraries(p_player PRIVATE m_main)|||player/CMakeLists.txt:4 (player) links m_main of main'
    'a link over several lines|player/CMakeLists.txt|target_link_libraries(p_player\n  PUBLIC k_kernels\n  m_main)|||(player) links m_main of main'
    'a link to a folder of the same layer|kernels/CMakeLists.txt|target_link_libraries(k_kernels v_videoio)|||(kernels) links v_videoio of videoio'
    'a circle of root paths|player/Player.h|#include "player/tools/Tool.h"|player/tools/Tool.h|#include "player/Player.h"|include circle:'
    'a circle of names beside the file|player/tools/Tool.h|#include "Tool2.h"|player/tools/Tool2.h|#include "Tool.h"|include circle:'
    'a circle through relative paths|player/tools/Tool.h|#include "../Player.h"|player/Player.h|#include "tools/Tool.h"|include circle:'
    'a circle in angle brackets, indented|main/MyFrame.h|  #include <main/Menu.h>|main/Menu.h|#  include <main/MyFrame.h>|include circle:'
)
for c in "${cases[@]}"; do
    IFS='|' read -r label file1 line1 file2 line2 expected <<<"$c"
    tree=$work/case
    rm -rf "$tree"
    cp -r "$clean" "$tree"
    printf '%b\n' "$line1" >>"$tree/$file1"
    [ -z "$file2" ] || printf '%b\n' "$line2" >>"$tree/$file2"
    out=$(bash "$check" "$tree" 2>&1)
    status=$?
    if [ $status -eq 0 ]; then
        fail "$label: the check passes"
    elif ! grep -qF -- "$expected" <<<"$out"; then
        fail "$label: the report lacks \"$expected\": $out"
    fi
done

[ $failures -eq 0 ] && echo "all cases pass"
exit $((failures != 0))
