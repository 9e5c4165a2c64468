#!/bin/sh
# Tests the Debian package as a user gets it: its control fields, dependencies,
# file list, copyright file and changelog, lintian (no errors), then the programs
# unpacked into a scratch root and run from PATH, both
# directly and through symbolic links in another folder on PATH (the programs find
# their folder through /proc/self/exe, which resolves links).
#
# Usage: packaging/debian/test-package.sh PACKAGE.deb WORK-FOLDER
# The work folder is emptied first. Ends with "N passed, N failed".
deb="$1"
work="$2"
if [ ! -f "$deb" ] || [ -z "$work" ]; then
  echo "usage: $0 PACKAGE.deb WORK-FOLDER" >&2
  exit 2
fi
. "$(dirname "$0")/../tests/checks.sh"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

# ---- the package's control fields ----
field() {
  dpkg-deb -f "$deb" "$1"
}
check_field() {
  value="$(field "$1")"
  if [ "$value" = "$2" ]; then pass "control: $1"; else fail "control: $1" "'$value', expected '$2'"; fi
}
version="$(project_version)"
arch="$(dpkg --print-architecture)"
check_field Package tarnwick
check_field Version "$version"
check_field Architecture "$arch"
check_field Section utils
expect "file name carries the version and architecture" \
  test "$(basename "$deb")" = "tarnwick_${version}_${arch}.deb"
expect "control: Maintainer is a name and an address" \
  sh -c "dpkg-deb -f '$deb' Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$'"
expect "control: Description has a summary and a long text" \
  sh -c "dpkg-deb -f '$deb' Description | head -1 | grep -q 'sort and merge' &&
         [ \$(dpkg-deb -f '$deb' Description | wc -l) -ge 3 ]"

# Every library that Siftguide and the console programs load comes from a package
# that the Depends field names (the Qt 6 libraries for Siftguide).
depends="$(field Depends)"
echo "      Depends: $depends"
dpkg-deb -x "$deb" "$work/root"
bin="$work/root/usr/bin"
missing=""
libraries="$(for program in Rowsift Rowweave Linesift Lineweave Siftguide; do
  objdump -p "$bin/$program" | awk '$1 == "NEEDED" { print $2 }'
done | sort -u)"
for library in $libraries; do
  path="$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ { print $NF; exit }')"
  owner="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1)"
  [ -n "$owner" ] || owner="$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)"
  case ", $depends," in
    *", $owner "* | *", $owner,"*) ;;
    *) missing="$missing $library($owner)" ;;
  esac
done
if [ -z "$missing" ]; then pass "Depends covers every library loaded"; else fail "Depends covers every library loaded" "$missing"; fi
for qt in libqt6core6 libqt6gui6 libqt6widgets6; do
  expect "Depends names $qt" sh -c "echo '$depends' | grep -q '$qt'"
done

# ---- the files ----
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
{
  for program in Linesift Lineweave Rowsift Rowweave Siftguide; do echo "./usr/bin/$program"; done
  echo ./usr/share/applications/siftguide.desktop
  echo ./usr/share/doc/tarnwick/Tarnwick.pdf
  echo ./usr/share/doc/tarnwick/changelog.gz
  echo ./usr/share/doc/tarnwick/copyright
  for size in 16 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/siftguide.png"
  done
  echo ./usr/share/tarnwick/Zuva.doc
  for program in Linesift Lineweave Rowsift Rowweave Siftguide; do
    echo "./usr/share/man/ja/man1/$program.1.gz"
  done
} | sort >"$work/files.expected"
if cmp -s "$work/files" "$work/files.expected"; then
  pass "file list"
else
  fail "file list" "$(diff "$work/files.expected" "$work/files")"
fi
expect "files belong to root" sh -c "! dpkg-deb -c '$deb' | awk '{ print \$2 }' | grep -v '^root/root$'"
modes="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $6 ~ /^[.]\/usr\/bin\// { print $1 }' | sort -u)"
expect "programs are executable by all" test "$modes" = "-rwxr-xr-x"
expect "usage manual is UTF-8 text" iconv -f UTF-8 -t UTF-8 "$work/root/usr/share/tarnwick/Zuva.doc"
expect "user manual is a PDF" sh -c "head -c 5 '$work/root/usr/share/doc/tarnwick/Tarnwick.pdf' | grep -q '%PDF-'"
doc="$work/root/usr/share/doc/tarnwick"
expect "copyright file names the MIT licence with its text" \
  sh -c "grep -q '^License: Expat' '$doc/copyright' && grep -q 'Permission is hereby granted' '$doc/copyright'"
expect "manual page of Rowsift comes from Zuva.doc" \
  sh -c "gzip -dc '$work/root/usr/share/man/ja/man1/Rowsift.1.gz' | grep -q 'key(項目番号,長さ)attr(順序;型)'"
expect "changelog is Debian's format and names this version" \
  sh -c "gzip -dc '$doc/changelog.gz' | head -1 | grep -q '^tarnwick ($version) '"

# ---- lintian: no errors (warnings are printed, not counted) ----
lintian --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1
sed 's/^/      /' "$work/lintian.out"
if grep -q '^E: ' "$work/lintian.out"; then
  fail "lintian reports no errors" "$(grep '^E: ' "$work/lintian.out")"
else
  pass "lintian reports no errors"
fi

# ---- the installed programs, run from PATH ----
# Only the system's folders and the unpacked bin on PATH: nothing of a build folder.
mkdir -p "$work/run"
cd "$work/run" || exit 1
cp "$source_root/samples/sales.csv" sales.csv
make_large_csv large.csv 60000

run_checks() {
  how="$1"
  rm -f sorted.csv large.sorted.csv
  Rowsift sales.csv sorted.csv 'key(4)attr(D;Z)' 'key(3,20)' >/dev/null 2>"stderr.sample"
  status=$?
  if [ $status -eq 0 ] && cmp -s sorted.csv "$fixtures/sales.sorted.csv"; then
    pass "$how: Rowsift sorts the sample"
  else
    fail "$how: Rowsift sorts the sample" "status $status; $(cat stderr.sample)"
  fi

  # Four megabytes with 1 MB of memory: several runs, merged by Rowweave.
  Rowsift large.csv large.sorted.csv 'key(2,10)attr(A;I)' /M 1 >/dev/null 2>stderr.large
  status=$?
  if [ $status -eq 0 ] && sorted_by_field2 large.csv large.sorted.csv; then
    pass "$how: multi-run sort merges with Rowweave"
  else
    fail "$how: multi-run sort merges with Rowweave" "status $status; $(tail -5 stderr.large)"
  fi

  for program in Rowsift Linesift Rowweave Lineweave; do
    "$program" >/dev/null 2>stderr.usage
    status=$?
    usage_section "$program" >usage.expected
    if [ $status -eq 255 ] && tr -d '\r' <stderr.usage | cmp -s - usage.expected; then
      pass "$how: $program prints its usage from Zuva.doc"
    else
      fail "$how: $program prints its usage from Zuva.doc" "status $status; $(head -3 stderr.usage)"
    fi
  done
}

PATH="$bin:/usr/bin:/bin" run_checks "from PATH"

# The same sort by a copy of Rowsift alone, with no Rowweave on PATH or beside it,
# must fail: so the runs above did need (and found) the installed Rowweave.
mkdir -p "$work/alone"
cp "$bin/Rowsift" "$work/alone/Rowsift"
PATH="/usr/bin:/bin" "$work/alone/Rowsift" large.csv alone.csv 'key(2,10)attr(A;I)' /M 1 \
  >/dev/null 2>stderr.alone
status=$?
if [ $status -eq 1 ] && grep -q Rowweave stderr.alone; then
  pass "the multi-run sort needs Rowweave"
else
  fail "the multi-run sort needs Rowweave" "status $status; $(tail -3 stderr.alone)"
fi

# Symbolic links in another folder on PATH; the package's bin is not on PATH, so the
# merge program is found beside the real program file.
mkdir -p "$work/links"
for program in Rowsift Rowweave Linesift Lineweave Siftguide; do
  ln -s "$bin/$program" "$work/links/$program"
done
PATH="$work/links:/usr/bin:/bin" run_checks "through links"

# The wizard starts from the unpacked tree through its link (on the offscreen
# platform) and is still running after three seconds: its libraries and Qt's
# platform plugins are all there.
HOME="$work" PATH="$work/links:/usr/bin:/bin" QT_QPA_PLATFORM=offscreen \
  timeout 3 Siftguide >siftguide.out 2>&1
status=$?
if [ $status -eq 124 ]; then
  pass "through links: Siftguide starts"
else
  fail "through links: Siftguide starts" "status $status; $(head -5 siftguide.out)"
fi

finish
