#!/usr/bin/env bash
# Collects the program's translatable texts from the sources and merges them into the
# message catalogs po/fr.po, po/it.po and po/en.po.
#
#   scripts/update-po.sh          extract, merge, then list what still needs translating
#   scripts/update-po.sh --check  change nothing; fail when a text of the sources is
#                                 missing from a catalog or left untranslated
#
# Texts are found through the calls the code uses for translation lookup: _(),
# wxTRANSLATE(), wxPLURAL(), wxGetTranslation(), the model's OMBRELIX_TR() marker,
# TranslateText(), a prompter's Translate() and the editor session's T(). Texts that reach
# the lookup through a variable (named constants, a choice between literals) cannot be seen
# that way: they are listed by hand in po/unmarked.pot, and this script warns when one of
# them no longer appears in the sources.
#
# The English catalog repeats each text as its own translation. French and Italian texts
# are written by hand: new entries arrive empty and are listed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

for tool in xgettext msgcat msgmerge msgen msgattrib msgfmt msgcomm; do
  command -v "$tool" >/dev/null || { echo "update-po: $tool not found (Debian package gettext)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Program sources, without tests, benchmarks and build trees.
find . \( -path './build*' -o -path ./tests -o -path ./bench -o -path ./.git -o -path ./resources/tools \) -prune \
  -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's|^\./||' | LC_ALL=C sort >"$work/files"

keywords=(
  -k_ -kwxTRANSLATE -kwxPLURAL:1,2
  -kwxGetTranslation:1 -kwxGetTranslation:1,2,3t -kwxGetTranslation:1,2,3,4t
  -kwxGETTEXT_IN_CONTEXT:1c,2 -kwxTRANSLATE_IN_CONTEXT:1c,2 -kwxGETTEXT_IN_CONTEXT_PLURAL:1c,2,3
  -kOMBRELIX_TR -kTranslateText -kTranslate -kT
)
common=(--from-code=UTF-8 --language=C++ --no-wrap --add-location=file --files-from="$work/files")

# One line per msgid and msgstr, however long: the catalog tests read the files line by line.
join_lines() {
  awk '
    function flush() { if (held != "") print held; held = "" }
    /^msgstr "/ && held == "msgid \"\"" { flush(); print; inHeader = 1; next }
    /^"/ && inHeader { print; next }
    /^(msgctxt|msgid|msgid_plural|msgstr(\[[0-9]+\])?) "/ { flush(); held = $0; next }
    /^"/ && held != "" { held = substr(held, 1, length(held) - 1) substr($0, 2); next }
    { flush(); inHeader = 0; print }
    END { flush() }
  ' "$1" >"$1.joined" && mv "$1.joined" "$1"
}

# Checks what msgfmt does not: a translation keeps the text's line breaks, its leading and
# trailing spaces, the accelerator after a tab, and a file filter's patterns ("Text|*.ext").
check_forms() {
  awk -v file="${2:-$1}" '
    function fail(why) { printf "%s:%d: %s\n", file, NR, why; bad = 1 }
    function count(s, pat,   n) { n = 0; while (match(s, pat)) { n++; s = substr(s, RSTART + RLENGTH) } return n }
    function edge(s) { match(s, /^ */); l = RLENGTH; match(s, / *$/); return l ":" RLENGTH }
    function after_tab(s,   i) { i = index(s, "\\t"); return i ? substr(s, i) : "" }
    function patterns(s,   n, f, i, out) {
      n = split(s, f, "|"); out = ""
      if (n < 2) return ""
      for (i = 2; i <= n; i += 2) out = out "|" f[i]
      return n ":" out
    }
    /^msgid "/ { id = substr($0, 8, length($0) - 8); next }
    /^msgstr "/ {
      str = substr($0, 9, length($0) - 9)
      if (id == "" || str == "") next
      if (count(id, "\\\\n") != count(str, "\\\\n")) fail("line breaks differ")
      if (edge(id) != edge(str)) fail("leading or trailing spaces differ")
      if (after_tab(id) != after_tab(str)) fail("accelerator after the tab differs")
      if (patterns(id) != patterns(str)) fail("file filter patterns differ")
    }
    END { exit bad }
  ' "$1"
}

# The message ids of a catalog, one a line, without the header.
list_ids() {
  [ -s "$1" ] || return 0
  cp "$1" "$1.ids" && join_lines "$1.ids"
  grep '^msgid "[^"]' "$1.ids" || true
}

xgettext "${common[@]}" -k "${keywords[@]}" --package-name=ombrelix -o "$work/marked.pot"

# Every string literal of the sources, to check the hand-kept list against.
xgettext "${common[@]}" --extract-all -o "$work/literals.pot" 2>/dev/null
msgcomm --no-wrap --more-than=1 po/unmarked.pot "$work/literals.pot" -o "$work/found.pot" 2>/dev/null || :
[ -f "$work/found.pot" ] || : >"$work/found.pot"
msgcat --no-wrap --unique po/unmarked.pot "$work/found.pot" -o "$work/gone.pot" 2>/dev/null || :
gone=$(list_ids "$work/gone.pot")
if [ -n "$gone" ]; then
  echo "update-po: po/unmarked.pot lists texts no longer in the sources:" >&2
  echo "$gone" | sed 's/^/  /' >&2
fi

msgcat --no-wrap --use-first "$work/marked.pot" po/unmarked.pot -o "$work/ombrelix.pot"

same_apart_from_date() {
  cmp -s <(grep -v '^"POT-Creation-Date' "$1") <(grep -v '^"POT-Creation-Date' "$2")
}

status=0
for lang in fr it en; do
  po="po/$lang.po"
  out="$work/$lang.po"
  msgmerge --quiet --no-wrap --no-fuzzy-matching "$po" "$work/ombrelix.pot" -o "$out"
  # English: every new text is its own translation.
  [ "$lang" != en ] || { msgen --no-wrap "$out" -o "$out.en" && mv "$out.en" "$out"; }
  join_lines "$out"
  msgfmt -c --check-accelerators='&' -o /dev/null "$out" || status=1
  check_forms "$out" "$po (merged)" || status=1
  if ! same_apart_from_date "$po" "$out"; then
    if [ "$check" = 1 ]; then
      echo "update-po: $po is not up to date with the sources (run scripts/update-po.sh)" >&2
      status=1
    else
      cp "$out" "$po"
    fi
  fi
  for kind in untranslated only-fuzzy; do
    rm -f "$work/left.po"
    msgattrib --$kind --no-obsolete --no-wrap "$out" -o "$work/left.po"
    left=$(list_ids "$work/left.po")
    if [ -n "$left" ]; then
      echo "update-po: $po, ${kind#only-}:" >&2
      echo "$left" | sed 's/^/  /' >&2
      status=1
    fi
  done
done
exit $status
