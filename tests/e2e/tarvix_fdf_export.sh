#!/usr/bin/env bash
# The time-stamp server list's Export in the security console runs the FDF export wizard: on a
# fresh profile the identity page asks for the sender, the Save page's file dialog takes the
# path, and the FDF (qpdf --json=2) holds the chosen server under /Qvk /TimeStamp with V 0x40009,
# R 0x20016 and a "qvkline:tsaConfig" packet identifier; `tarvix open` of it imports the server
# into another profile.  Neither a PKCS#7 bundle nor a certificate file is offered.
set -u
tarvix=$1 src=$2
. "$src/tests/e2e/sign-common.sh"

cp "$src/QvkHandler/engine/Tests/testdata/fdf/tss-two.fdf" servers.fdf
printf 'dialog "Import Data"\n    press 1\nalert "Make this the default server?"\n    press "No"\nalert "The data was imported."\n    press 1\n' >import.script
"$tarvix" open servers.fdf --script import.script >import.log 2>&1 || bad "the servers to export: $(cat import.log)"
first=$("$tarvix" prefs get Security QvkHandler TimeStampServers | grep -m1 "Server (text)")

export_script() { # the wizard's actions
  cat <<EOS
menu "qvkline:UserSettings"
window "SecurityConsole"
    select "Time-Stamp Servers"
    tool "SCTSSListHandler:ToolBar" "SCTSSListHandler:Export"
    close
dialog "Export Time-Stamp Server Settings"
$1
EOS
}

export_script "    press 'wzNX'
    type 'name' \"Tess Sender\"
    type 'mail' \"tess@example.org\"
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
    press 'wzNX'
file \"save\"
    choose \"$work/exported.fdf\"" >export.script
out=$("$tarvix" open --script export.script 2>&1) || bad "export: $out"
[ -s exported.fdf ] || bad "no FDF was written: $out"
qvk=$($PY -c 'import sys
sys.path.insert(0, sys.argv[1])
from fdf_qvk import load
v, qvk = load(sys.argv[2])
ts = [v(e) for e in v(qvk["/TimeStamp"])]
print(v(qvk["/V"]), v(qvk["/R"]), v(qvk["/PacketID"]), len(ts), v(v(ts[0]["/Attr"])["/URL"]), v(qvk["/Name"]))' \
  "$src/tests/e2e" exported.fdf 2>&1)
has "$qvk" "262153 131094 u:qvkline:tsaConfig:" || bad "the FDF's Qvk: $qvk"
has "$qvk" " 1 u:" || bad "not one server: $qvk"
has "$qvk" "u:Tess Sender" || bad "the sender: $qvk"
url=${first#*Server (text) }
has "$qvk" "u:$url" || bad "not the first server ($url): $qvk"
[ $failed -eq 0 ] && echo "ok: the list's Export writes the chosen server as an FDF"

failed=0
export TARVIX_HOME=$work/other
printf 'dialog "Import Data"\n    press 1\nalert "Make this the default server?"\n    press "No"\nalert "The data was imported."\n    press 1\n' >back.script
out=$("$tarvix" open exported.fdf --script back.script 2>&1) || bad "import back: $out"
listed=$("$tarvix" prefs get Security QvkHandler TimeStampServers 2>&1)
has "$listed" "$url" || bad "the server is not imported back: $listed"
[ $failed -eq 0 ] && echo "ok: tarvix open imports the exported FDF back into a list"

failed=0
for choice in fCMS fCER; do
  export_script "    tick '$choice'" >refused.script
  out=$("$tarvix" open --script refused.script 2>&1) && bad "$choice was offered: $out"
  has "$out" "is hidden" || bad "$choice: $out"
done
[ $failed -eq 0 ] && echo "ok: neither a bundle nor a certificate file is offered"
exit $fail
