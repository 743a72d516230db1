#!/usr/bin/env bash
# A start-up step that fails after the sub-plug-ins made their process-wide objects: the host
# never calls the unload and frees its memory blocks at the end of the run, and nothing is
# left behind (in the sanitizer build the run ends with the leak check, whose report fails a
# case).  Each case makes one host entry fail.
set -u
tarvix=$1 bundle=$2
work=$(mktemp -d /tmp/tarvix-startup-leaks-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $1"; shift; printf '%s\n' "$@"; fail=1; }

# A failing init shows the error dialog, which the scripted user closes.
cat >"$work/close-error.script" <<'SCRIPT'
dialog "Error"
    press "OK"
SCRIPT

# case | failing entry | the step that fails | answers
while IFS='|' read -r name entry step script; do
  [ -z "$name" ] && continue
  args=(--bundle "$bundle" --fail "$entry")
  [ -n "$script" ] && args+=(--script "$work/$script")
  out=$(TARVIX_HOME=$(mktemp -d -p "$work") "$tarvix" start -v "${args[@]}" 2>&1); rc=$?
  [ $rc -eq 1 ] || bad "$name: status $rc, wanted 1" "$out"
  grep -qE "^$step: +FAIL" <<<"$out" || bad "$name: the step $step does not fail" "$out"
  grep -qE "^unload:" <<<"$out" && bad "$name: the plug-in was unloaded" "$out"
  grep -qE 'LeakSanitizer|AddressSanitizer|runtime error:' <<<"$out" &&
    bad "$name: a sanitizer report" "$out"
  [ $fail -eq 0 ] && echo "ok: $name"
done <<EOF
the import fails after the rights-management part|TarvSupport:104|import|
the menu bar cannot be had at init|TarvView:16|init|close-error.script
a menu item cannot be found at init|TarvView:74|init|close-error.script
a menu item's procedure cannot be set at init|TarvView:99|init|close-error.script
EOF
exit $fail
