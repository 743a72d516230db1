#!/usr/bin/env bash
# tarvix open over FDFs of the plug-in's, one case per line, a fresh profile and a fresh copy of
# the committed FDF each (written by make_open_fdf.py beside the time-stamp FDFs): the version
# table (too old and too new shown in the error dialog, the file byte for byte as it was; the
# versions that pass reach the directory-settings alert), the FDFs that are not ours, damaged
# and empty ones, the disposal of the file as its "Ff" says (removed files named on standard
# output), the time-stamp FDF removed after its import and kept after Cancel and after a
# damaged entry, and hostile files (a self-referencing "Import", nesting past 64 levels,
# 100,000 import entries, a certificate that is none, a broken cross-reference table, a
# truncated file): an error shown or the file refused, nothing imported, the file kept.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

fdfs=$src/QvkHandler/engine/Tests/testdata/fdf
$PY "$fdfs/make_open_fdf.py" --many "$work/many-imports.fdf" ||
  { echo "FAIL: the FDF of many import entries"; exit 1; }
mkdir run

error='dialog "Error"\n    press "OK"\n'
unsupported='alert "This data cannot be imported on this platform."\n    press 1\n'
ask() { printf '%s' "${unsupported}alert \"Delete the selected entries?\"\\n    press \"$1\"\\n"; }
import='dialog "Import Data"\n    press 1\nalert "Make this the default server?"\n    press "No"\nalert "The data was imported."\n    press 1\n'
cancel='dialog "Import Data"\n    press "Cancel"\n'
# The list of the FDF's contacts: the import tried (and refused), then closed.
listImport='dialog "rtkFDFOpenImportList"\n    press '"'impB'"'\n    press '"'canB'"'\n'
old="made by an older version" new="made by a newer version" context="could not be imported"

# case | FDF (open/ of the fixtures, else the folder's or the run's) | script | status |
#   texts of the error dialog, ";" between | removed (yes/no) | on standard error
while IFS='|' read -r name fdf script status texts gone expect; do
  [ -z "$name" ] && continue
  failed=0
  export TARVIX_HOME=$work/home-${name// /-}
  case $fdf in
    open/*) original=$fdfs/$fdf ;;
    many-imports.fdf) original=$work/$fdf ;;
    *) original=$fdfs/$fdf ;;
  esac
  file=$(basename "$fdf")
  rm -rf run/pictures
  cp "$original" "$file"
  printf '%b' "$script" >run/case.script
  out=$("$tarvix" open "$file" --script run/case.script --snapshots run/pictures 2>run/err)
  s=$?
  err=$(cat run/err)
  [ "$s" = "$status" ] || bad "$name: status $s, not $status: $err"
  if [ -n "$expect" ]; then
    has "$err" "$expect" || bad "$name: standard error lacks '$expect': $err"
  elif [ -n "$err" ]; then
    bad "$name: standard error: $err"
  fi
  IFS=';' read -ra wanted <<<"$texts"
  for t in "${wanted[@]}"; do
    grep -qF "$t" run/pictures/*Error.svg 2>/dev/null || bad "$name: the error dialog lacks '$t'"
  done
  [ -n "$texts" ] || ! ls run/pictures/*Error.svg >/dev/null 2>&1 || bad "$name: an error was shown"
  if [ "$gone" = yes ]; then
    [ ! -e "$file" ] || bad "$name: the file is still there"
    has "$out" "removed $file" || bad "$name: no removal on standard output: $out"
  else
    cmp -s "$file" "$original" || bad "$name: the file is not as it was"
    has "$out" "removed" && bad "$name: standard output names a removal: $out"
  fi
  rm -f "$file"
  [ $failed = 0 ] && echo "ok: $name"
done <<EOF
V 0x20001 too old|open/v-20001.fdf|$error|0|$context;$old|no|
V 0x20003 refused|open/v-20003.fdf|$error|0|$context;$old|no|
V 0x30000 refused|open/v-30000.fdf|$error|0|$context;$old|no|
V 0x30006 refused|open/v-30006.fdf|$error|0|$context;$old|no|
V 0x60000 too new|open/v-60000.fdf|$error|0|$context;$new|no|
R 0x20018 too new|open/r-20018.fdf|$error|0|$context;$new|no|
V 0x30009 with R 0x20015 passes|open/v-30009-r-20015.fdf|$unsupported|0||yes|
R 0x20017 passes|open/r-20017.fdf|$unsupported|0||yes|
not ours|not-ours.fdf||1||no|no FDF callback of the forms layer took it
directory data of the older format|open/directory-data.fdf|$error|0|$context;directory settings file could not be opened|no|
ours and empty|open/empty.fdf|$error|0|$context;The data file is empty.|no|
a request that is no dictionary|open/request-not-dictionary.fdf|$error|0|$context;contains errors|no|
an import that is no array|open/import-not-array.fdf|$error|0|$context;contains errors|no|
a Qvk Ff that is no integer|open/ff-not-integer.fdf|$unsupported$error|0|$context;contains errors|no|
no Ff: removed|open/no-ff.fdf|$unsupported|0||yes|
Qvk Ff 2: kept|open/qvk-ff-2.fdf|$unsupported|0||no|
Qvk Ff 1 over root Ff 2: removed|open/qvk-ff-1.fdf|$unsupported|0||yes|
root Ff 2 asks, Yes: removed|open/root-ff-2.fdf|$(ask Yes)|0||yes|
root Ff 2 asks, No: kept|open/root-ff-2.fdf|$(ask No)|0||no|
root Ff 1: kept|open/root-ff-1.fdf|$unsupported|0||no|
root Ff 7: removed|open/root-ff-7.fdf|$unsupported|0||yes|
root Ff 3 falls back: removed|open/root-ff-3.fdf|$unsupported|0||yes|
time-stamp server imported: removed|tss-one.fdf|$import|0||yes|
time-stamp import cancelled: kept|tss-one.fdf|$cancel|0||no|
a damaged time-stamp entry: kept|tss-damaged.fdf|$error|0|$context;contains errors|no|
a self-referencing Import|open/self-import.fdf|$error|0|$context;contains errors|no|
an entry nested past 64 levels|open/deep-import.fdf|$listImport$error|0|$context|no|
100,000 import entries|many-imports.fdf|$error|0|$context;contains errors|no|
a certificate that is none|open/junk-certificate.fdf|$error|0|$context;cannot be imported from this source|no|
a broken cross-reference table, repaired|open/broken-xref.fdf|$error|0|$context;cannot be imported from this source|no|
a truncated file|open/truncated.fdf||3||no|cannot open truncated.fdf
EOF
exit $fail
