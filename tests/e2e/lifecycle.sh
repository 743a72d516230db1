#!/usr/bin/env bash
# tarvix start runs the sub-plug-ins' whole life: their table acquisitions in order, required
# tables that stop the import, optional ones that do not, the signature layer's tables built
# with its own procedures, and nothing written to the profile.
set -u
tarvix=$1 bundle=$2
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
bad() { echo "FAIL: $1"; shift; printf '%s\n' "$@"; fail=1; }

# The tables the sub-plug-ins' import steps acquire, in order (after the import acquisitions,
# which end with "XFA"); the frameworks table is the host's way to the broker.
sub_plugin_tables() {
  awk '/^tables acquired:/{on=1; next} on && /^  /{print $1; next} {on=0}' <<<"$1" |
    sed -n '/^XFA$/,$p' | tail -n +2 | grep -v '^TarvFrameworks$' | tr '\n' ' '
}

out=$("$tarvix" start -v --bundle "$bundle" 2>&1); rc=$?
[ $rc -eq 0 ] || bad "full start (status $rc)" "$out"
for step in export import init unload; do
  grep -qE "^$step: +ok" <<<"$out" || bad "step $step" "$out"
done
# "PrivRizOreHFT" twice: the bridge's start-up object and then the signature layer's global
# state take it back from the host at import.
want="PDFEditRead PDFEditWrite PagePDEContent PDSysFont TelvorHFT TelvorPrivHFT Forms TarvTextServices Updater KsHFT PrivRizOreHFT PrivRizOreHFT PDFPrintHFT RizOreHFT "
got=$(sub_plugin_tables "$out")
[ "$got" = "$want" ] || bad "sub-plug-in tables: '$got'" "wanted '$want'"
grep -qE '^  PDFPrintHFT +0x20000' <<<"$out" || bad "PDFPrintHFT at 0x20000" "$out"
# The exported tables hold the signature layer's procedures, not the one placeholder: every
# "RizOreHFT" entry its own, "PrivRizOreHFT" with a certificate view of its own per page and
# a procedure of its own for each verification-session query.
exported=$(awk '/^tables exported:/{on=1; next} on && /^  /{print $1, $2, $4} on && !/^  /{on=0}' <<<"$out")
grep -qx 'RizOreHFT 27 27' <<<"$exported" || bad "RizOreHFT exported: '$exported'" "$out"
grep -qx 'PrivRizOreHFT 13 13' <<<"$exported" || bad "PrivRizOreHFT exported: '$exported'" "$out"
grep -q 'unexpected alert' <<<"$out" && bad "an alert during a clean start" "$out"
# Nothing of the lockbox or the key store is made by a start.
[ -z "$(find "$TARVIX_HOME" -name 'lb.dat*' -o -name items)" ] || bad "files made at start-up" "$(find "$TARVIX_HOME")"

# Optional tables: missing, the start goes on.
out=$("$tarvix" start -v --bundle "$bundle" --without Updater 2>&1); rc=$?
[ $rc -eq 0 ] || bad "without Updater (status $rc)" "$out"
out=$("$tarvix" start -v --bundle "$bundle" --table PDFPrintHFT=0x10000 2>&1); rc=$?
[ $rc -eq 0 ] || bad "old PDFPrintHFT (status $rc)" "$out"
grep -qE '^  PDFPrintHFT +0x10000' <<<"$out" || bad "PDFPrintHFT falls back to 0x10000" "$out"

# Required tables of the signature layer: missing, the import stops.
for table in TelvorHFT KsHFT Forms; do
  out=$("$tarvix" start -v --bundle "$bundle" --without $table 2>&1); rc=$?
  [ $rc -eq 1 ] && grep -q 'step import failed' <<<"$out" || bad "without $table (status $rc)" "$out"
done

[ $fail -eq 0 ] && echo "ok: the sub-plug-ins start and stop in order"
exit $fail
