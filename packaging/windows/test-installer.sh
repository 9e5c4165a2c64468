#!/bin/sh
# Tests the Windows installer under Wine (code page 932), as a user would use it: a
# silent install into a fresh Wine prefix, the installed programs at work (the
# sample sorted, the usage text read from the installed Zuva.doc, a multi-run sort
# that starts the installed Rowweave.exe), then a silent uninstall that must leave
# nothing of the installer's behind: the folder, the start-menu entry, the uninstall
# key. The zip beside the installer must hold the same files. A second round installs into a folder with a Japanese name and a space, and
# checks that the uninstaller keeps a file the user put into the folder.
#
# Usage: packaging/windows/test-installer.sh SETUP.exe WORK-FOLDER
# The work folder (emptied first) holds the Wine prefix wineprefix-install; its Wine
# server is ended at the end. Ends with "N passed, N failed".
setup="$1"
work="$2"
if [ ! -f "$setup" ] || [ -z "$work" ]; then
  echo "usage: $0 SETUP.exe WORK-FOLDER" >&2
  exit 2
fi
. "$(dirname "$0")/../tests/checks.sh"
setup="$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")"
rm -rf "$work"
mkdir -p "$work/run"
work="$(cd "$work" && pwd)"

export WINEPREFIX="$work/wineprefix-install"
export WINEDEBUG=-all
export LC_ALL=ja_JP.UTF-8
# No Mono or Gecko prompts; no Linux menu entries made from the start-menu shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE=wine
command -v wine >/dev/null 2>&1 || WINE=wine64
trap 'wineserver -k >/dev/null 2>&1' EXIT
drive_c="$WINEPREFIX/drive_c"
version="$(project_version)"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'

echo "      making the Wine prefix"
$WINE wineboot -i >/dev/null 2>&1
wineserver -w

# The installed files, as the installer lists them, and its uninstaller.
installed_files="LICENSE.txt Linesift.exe Lineweave.exe Rowsift.exe Rowweave.exe Siftguide.exe Tarnwick.pdf Uninstall.exe Zuva.doc"

start_menu_entries() {
  find "$drive_c" -name 'Siftguide.lnk' 2>/dev/null
}

# Installs silently into the Windows folder $1 and checks what the installer made;
# $2 is that folder as a Linux path; with $3 "default" the folder is not named, so
# the installer takes its default.
install_into() {
  if [ "$3" != default ]; then
    # The installer takes the rest of its command line after /D= as the folder, without
    # quotes; Wine would quote a word holding a space, so the words go one by one.
    set -f
    # shellcheck disable=SC2086
    $WINE "$setup" /S /D=$1 >/dev/null 2>&1
    status=$?
    set +f
  else
    $WINE "$setup" /S >/dev/null 2>&1
    status=$?
  fi
  wineserver -w
  expect "install into $1: status 0" test "$status" -eq 0
  listed="$(cd "$2" 2>/dev/null && ls | sort | tr '\n' ' ')"
  if [ "$listed" = "$installed_files " ]; then pass "install: files"; else fail "install: files" "found: $listed"; fi
  entries="$(start_menu_entries)"
  case "$entries" in
    *"/Start Menu/Programs/Siftguide.lnk") pass "install: start-menu entry" ;;
    *) fail "install: start-menu entry" "found: $entries" ;;
  esac
  $WINE reg query "$uninstall_key" 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' >"$work/key.txt"
  if grep -q "^ *DisplayName  *REG_SZ  *Tarnwick $version\$" "$work/key.txt" &&
    grep -qF "InstallLocation    REG_SZ    $1" "$work/key.txt" &&
    grep -qF "UninstallString    REG_SZ    \"$1\\Uninstall.exe\"" "$work/key.txt"; then
    pass "install: uninstall key"
  else
    fail "install: uninstall key" "$(cat "$work/key.txt")"
  fi
}

# Runs the uninstaller silently and waits for it (it goes on as a copy of itself in
# the temporary folder).
uninstall_from() {
  $WINE "$1\\Uninstall.exe" /S >/dev/null 2>&1
  wineserver -w
  entries="$(start_menu_entries)"
  expect "uninstall: no start-menu entry" test -z "$entries"
  if $WINE reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "uninstall: no uninstall key"
  else
    pass "uninstall: no uninstall key"
  fi
}

# ---- round 1: the default folder, the programs at work ----
folder='C:\Program Files\Tarnwick'
host_folder="$drive_c/Program Files/Tarnwick"
install_into "$folder" "$host_folder" default

cd "$work/run" || exit 1
cp "$source_root/samples/sales.csv" sales.csv
make_large_csv large.csv 60000

# A copy of Rowsift.exe alone, with no Rowweave.exe beside it or on the search path,
# cannot finish a multi-run sort: so the sort below does need (and find) the
# installed Rowweave.exe. Run first, before the installed programs register their
# folder on the user's Path.
mkdir alone
cp "$host_folder/Rowsift.exe" alone/
$WINE alone/Rowsift.exe large.csv alone.csv 'key(2,10)attr(A;I)' /M 1 >/dev/null 2>stderr.alone
status=$?
if [ $status -eq 1 ] && grep -q 'Rowweave' stderr.alone; then
  pass "the multi-run sort needs Rowweave.exe"
else
  fail "the multi-run sort needs Rowweave.exe" "status $status; $(iconv -f CP932 -t UTF-8 stderr.alone | tail -3)"
fi
$WINE "$folder\\Rowsift.exe" sales.csv sorted.csv 'key(4)attr(D;Z)' 'key(3,20)' >/dev/null 2>stderr.sample
status=$?
if [ $status -eq 0 ] && cmp -s sorted.csv "$fixtures/sales.sorted.csv"; then
  pass "installed Rowsift.exe sorts the sample"
else
  fail "installed Rowsift.exe sorts the sample" "status $status; $(iconv -f CP932 -t UTF-8 stderr.sample)"
fi

# Four megabytes with 1 MB of memory: several runs, merged by the installed Rowweave.exe.
$WINE "$folder\\Rowsift.exe" large.csv large.sorted.csv 'key(2,10)attr(A;I)' /M 1 >/dev/null 2>stderr.large
status=$?
if [ $status -eq 0 ] && sorted_by_field2 large.csv large.sorted.csv; then
  pass "multi-run sort merges with the installed Rowweave.exe"
else
  fail "multi-run sort merges with the installed Rowweave.exe" \
    "status $status; $(iconv -f CP932 -t UTF-8 stderr.large | tail -5)"
fi

for program in Rowsift Linesift Rowweave Lineweave; do
  $WINE "$folder\\$program.exe" >/dev/null 2>stderr.usage
  status=$?
  usage_section "$program" >usage.expected
  if [ $status -eq 255 ] && iconv -f CP932 -t UTF-8 stderr.usage | tr -d '\r' | cmp -s - usage.expected; then
    pass "installed $program.exe prints its usage from Zuva.doc"
  else
    fail "installed $program.exe prints its usage from Zuva.doc" \
      "status $status; $(iconv -f CP932 -t UTF-8 stderr.usage | head -3)"
  fi
done

# The zip beside the installer holds the same folder, less the uninstaller.
zip="${setup%-setup.exe}-win64.zip"
mkdir "$work/zip"
if (cd "$work/zip" && cmake -E tar xf "$zip"); then
  unpacked="$(cd "$work/zip" && find . -type f | sort | tr '\n' ' ')"
  expected="$(for f in $installed_files; do [ "$f" = Uninstall.exe ] || echo "./Tarnwick/$f"; done | sort | tr '\n' ' ')"
  same=yes
  for f in $installed_files; do
    [ "$f" = Uninstall.exe ] || cmp -s "$work/zip/Tarnwick/$f" "$host_folder/$f" || same=no
  done
  if [ "$unpacked" = "$expected" ] && [ $same = yes ]; then
    pass "the zip holds the installed folder"
  else
    fail "the zip holds the installed folder" "files: $unpacked; same bytes: $same"
  fi
else
  fail "the zip holds the installed folder" "$zip cannot be unpacked"
fi

uninstall_from "$folder"
expect "uninstall: the folder is gone" test ! -e "$host_folder"

# ---- round 2: a folder named in Japanese, with a file of the user's ----
folder='C:\ツール 類\Tarnwick'
host_folder="$drive_c/ツール 類/Tarnwick"
install_into "$folder" "$host_folder"
$WINE "$folder\\Rowsift.exe" >/dev/null 2>stderr.usage
usage_section Rowsift >usage.expected
if iconv -f CP932 -t UTF-8 stderr.usage | tr -d '\r' | cmp -s - usage.expected; then
  pass "Rowsift.exe in a Japanese folder finds Zuva.doc"
else
  fail "Rowsift.exe in a Japanese folder finds Zuva.doc" "$(iconv -f CP932 -t UTF-8 stderr.usage | head -3)"
fi
echo "my notes" >"$host_folder/notes.txt"
uninstall_from "$folder"
left="$(cd "$host_folder" 2>/dev/null && ls | tr '\n' ' ')"
expect "uninstall: only the user's file is left" test "$left" = "notes.txt "

finish
