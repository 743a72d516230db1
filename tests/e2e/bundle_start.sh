#!/usr/bin/env bash
# tarvix start against the default host and against hosts that refuse the plug-in.
set -u
tarvix=$1 bundle=$2
# A profile of its own: the user's is never touched.
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
check() { # description, command status, expected status, output, expected pattern
  if [ "$2" -ne "$3" ] || ! grep -qE "$5" <<<"$4"; then
    echo "FAIL: $1 (status $2, wanted $3; pattern '$5')"; echo "$4"; fail=1
  else
    echo "ok: $1"
  fi
}

# Only TarvPluginMain is exported.
syms=$(nm -D --defined-only "$bundle/qvkline.so" | awk '{print $3}' | sort -u)
if [ "$syms" != "TarvPluginMain" ]; then echo "FAIL: exported symbols: $syms"; fail=1; else echo "ok: one exported symbol"; fi
# The expat interface's version markers are in the module's bytes.
for marker in CDwx_VERSION_8_EXPAT=3.4.503 CDwx_VERSION_8_EXPAT_Fyb=1.2.01; do
  strings "$bundle/qvkline.so" | grep -qx "$marker" || { echo "FAIL: marker $marker missing"; fail=1; }
done

out=$("$tarvix" start -v --bundle "$bundle" 2>&1); rc=$?
check "full sequence" $rc 0 "$out" 'unload: +ok'
for step in entry set-up handshake export import init unload; do
  grep -qE "^$step: +ok" <<<"$out" || { echo "FAIL: step $step missing"; fail=1; }
done
grep -qE 'TarvSupport +0x60000' <<<"$out" || { echo "FAIL: TarvSupport not listed"; fail=1; }
grep -qE 'handshake: +ok +extension "qvkline"' <<<"$out" || { echo "FAIL: extension name"; fail=1; }
# The forms layer announced itself and the signature layer registered its FDF import callback.
grep -qE '^  FDF import callbacks with the forms layer: 1$' <<<"$out" || { echo "FAIL: no FDF import callback"; fail=1; }

# Without -v, one line sums the start up and no trace follows.
out=$("$tarvix" start --bundle "$bundle" 2>&1); rc=$?
check "summary line" $rc 0 "$out" 'started and unloaded: signature handler Orvane.Qvkline, [0-9]+ tables acquired'
grep -q '^tables acquired:' <<<"$out" && { echo "FAIL: the summary printed the trace"; fail=1; }

out=$("$tarvix" start -v --bundle "$bundle" --without TarvSupport 2>&1); rc=$?
check "host without TarvSupport" $rc 1 "$out" 'step set-up failed'

out=$("$tarvix" start -v --bundle "$bundle" --table HxExtra=0x5FFFF 2>&1); rc=$?
check "HxExtra below the asked version" $rc 1 "$out" 'step set-up failed'

out=$("$tarvix" start -v --bundle "$bundle" --without CoreTool 2>&1); rc=$?
check "host without CoreTool" $rc 1 "$out" 'step import failed'

out=$("$tarvix" start -v --bundle "$bundle" --foreign-rizore 2>&1); rc=$?
check "another plug-in publishes RizOreHFT" $rc 0 "$out" 'unload: +ok'

out=$("$tarvix" start -v --bundle /nonexistent 2>&1); rc=$?
check "missing bundle" $rc 1 "$out" 'step entry failed'

out=$("$tarvix" --version); rc=$?
check "version" $rc 0 "$out" '^tarvix [0-9]'
out=$("$tarvix" --help); rc=$?
check "help" $rc 0 "$out" 'usage: tarvix start'
exit $fail
