#!/usr/bin/env bash
# The trusted-identities manager on the viewer's menu item, black box: tarvix open runs it over
# the directory tests' scripted book (a fresh profile each case), the scripted user selects,
# edits and deletes, and qpdf --json=2 of "addressbook.tarvdata" shows what the book then holds.
# Pictures are kept in the work folder for review, not compared.
# Arguments: tarvix, the source folder.
set -u
tarvix=$1 src=$2
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
data=$src/RizOre/core/Tests/Directory/testdata
sh "$data/make_certs.sh" certs >certs.log 2>&1 || { cat certs.log; echo "FAIL: certificates"; exit 1; }

BOOK='{"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1002, "cert": "int.der", "viewable": false},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "contact": 2001, "policy": ["1.2.3.4"]},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32, "contact": 2003},
 {"type": 1, "id": 1005, "cert": "bob.der", "trust": 0},
 {"type": 2, "id": 2001, "name": "Ann Contact", "certs": [1003], "encrypt": 1003},
 {"type": 2, "id": 2002, "name": "Read Only", "editable": false},
 {"type": 2, "id": 2003, "name": "Sam Contact", "certs": [1004], "encrypt": 1004},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001]}'

# A fresh profile NAME whose book holds the JSON entries.
book() {
  export TARVIX_HOME=$work/home-$1
  mkdir -p "$TARVIX_HOME/User/Security"
  printf '{"entries": [%s]}\n' "$2" >certs/book.json
  $PY "$data/make_book.py" certs/book.json "$TARVIX_HOME/User/Security/addressbook.tarvdata" ||
    bad "$1: the book"
}
# Runs the manager with the script's answers (the menu step first).
manage() {
  { echo 'menu "RIZORE:AddressBook"'; cat; } >"$1.script"
  "$tarvix" open --script "$1.script" --snapshots "$work/pictures-$1" >"$1.out" 2>"$1.err" ||
    bad "$1: tarvix open: $(cat "$1.err")"
}
# The book's entries by qpdf --json=2, one line each: ID, type and the keys that say what it
# holds; the built-in certificates the layer adds when it first loads the book (after the
# book's own entries, from 3002 on) are left out.
entries() {
  qpdf --json=2 "$TARVIX_HOME/User/Security/addressbook.tarvdata" >book.json 2>/dev/null
  $PY - book.json <<'PYEOF'
import json, sys
objs = json.load(open(sys.argv[1]))["qpdf"][1]
def get(v):
    while isinstance(v, str) and v.endswith(" R"):
        v = objs["obj:" + v]["value"]
    return v
def show(v):
    v = get(v)
    if isinstance(v, list):
        return "[" + ",".join(show(x) for x in v) + "]"
    if isinstance(v, str) and v.startswith("u:"):
        return v[2:]
    return str(v)
root = get(objs["trailer"]["value"]["/Root"])
entries = get(get(get(get(root)["/Qvk"])["/User"])["/AddressBook"])["/Entries"]
for e in get(entries):
    e = get(e)
    if e["/ABEType"] == 1 and e["/ID"] > 3001:
        continue
    keys = ["Name", "Trust", "Certs", "Contact", "Encrypt", "Members", "PolicyOID"]
    print(" ".join([str(e["/ID"]), str(e["/ABEType"])] +
                   [k + "=" + show(e["/" + k]) for k in keys if "/" + k in e]))
PYEOF
}
# The states of items in the last picture of a case: on, off or gone.
states() {
  $PY - "$work/pictures-$1" "${@:2}" <<'PYEOF'
import glob, re, sys
svg = open(sorted(glob.glob(sys.argv[1] + "/*.svg"))[-1]).read()
out = []
for item in sys.argv[2:]:
    m = re.search(r'<g class="item" data-id="&apos;%s&apos;"[^>]*>' % item, svg)
    out.append(item + "=" + ("gone" if not m else "off" if 'data-disabled="1"' in m.group(0) else "on"))
print(" ".join(out))
PYEOF
}
expect() { [ "$2" = "$3" ] || bad "$1: got
$2
expected
$3"; }

ORIGINAL="1001 1 Trust=96
1002 1
1003 1 Trust=34 Contact=2001 PolicyOID=[1.2.3.4]
1004 1 Trust=32 Contact=2003
1005 1 Trust=0
2001 2 Name=Ann Contact Certs=[1003] Encrypt=1003
2002 2 Name=Read Only
2003 2 Name=Sam Contact Certs=[1004] Encrypt=1004
3001 3 Name=Friends Members=[2001]"

# Views and the buttons, nothing changed.
book views "$BOOK"
manage views <<EOF2
dialog "rtkAddressBook"
    dump 'list' "$work/contacts.txt"
    select 'list' "Read Only"
    snapshot
    select 'view' "Certificates only"
    dump 'list' "$work/certs.txt"
    select 'list' "Directory Root"
    also-select 'list' "Surnamesam <sam.sur@example.org>"
    snapshot
    press 1
EOF2
expect "contacts view" "$(cut -f2 contacts.txt | tr '\n' '|')" "Ann Contact|Read Only|Sam Contact|Friends|"
expect "certificates view" "$(cut -f2 certs.txt | tr '\n' '|')" \
  "Directory Root|Ann Able <ann.able@example.org>|Surnamesam <sam.sur@example.org>|"
expect "two certificates" "$(states views edit del_ newg shwc xprt)" "edit=off del_=on newg=off shwc=off xprt=on"
expect "views: the book" "$(entries)" "$ORIGINAL"

# A read-only entry alone leaves 'del_' disabled.
book readonly "$BOOK"
manage readonly <<EOF2
dialog "rtkAddressBook"
    select 'list' "Read Only"
    snapshot
    press 1
EOF2
expect "a read-only contact" "$(states readonly edit del_ newg shwc xprt)" "edit=on del_=off newg=on shwc=gone xprt=on"

# Two deletions ask twice; "No" keeps that one; the ticked box takes Ann's certificate along;
# the read-only contact is passed over without a question.
book delete "$BOOK"
manage delete <<EOF2
dialog "rtkAddressBook"
    select 'list' "Ann Contact"
    also-select 'list' "Read Only"
    also-select 'list' "Sam Contact"
    press 'del_'
    press 1
alert "contact \"Ann Contact\""
    press 1
alert "contact \"Sam Contact\""
    press 2
EOF2
expect "delete" "$(entries)" "1001 1 Trust=96
1002 1
1004 1 Trust=32 Contact=2003
1005 1 Trust=0
2002 2 Name=Read Only
2003 2 Name=Sam Contact Certs=[1004] Encrypt=1004
3001 3 Name=Friends Members=[2001]"

# With the box cleared the certificates stay.
book keep "$BOOK"
manage keep <<EOF2
dialog "rtkAddressBook"
    select 'list' "Ann Contact"
    press 'del_'
    press 1
alert "contact \"Ann Contact\""
    untick
    press 1
EOF2
expect "delete, box cleared" "$(entries | grep -v '^2001 ')" "$(echo "$ORIGINAL" | grep -v '^2001 ')"
entries | grep -q '^2001 ' && bad "delete, box cleared: the contact is still there"

# Editing a contact from the manager: a new name and e-mail, Sam's certificate joins, and the
# certificate's trust edited from its own row in the certificates view.
book edit "$BOOK"
manage edit <<EOF2
dialog "rtkAddressBook"
    double-click 'list' "Ann Contact"
    select 'view' "Certificates only"
    select 'list' "Directory Root"
    press 'edit'
    press 1
dialog "rtkEditContact"
    type 'name' "Ann Renamed"
    type 'mail' "ann@renamed.example"
    press 1
dialog "Edit Certificate Trust"
    tick 'TrCe'
    press 1
EOF2
expect "edit" "$(entries | grep -E '^(1001|2001) ')" "1001 1 Trust=98
2001 2 Name=Ann Renamed Certs=[1003] Encrypt=1003"

# An empty book: only OK, the view, 'newg', 'mprt' and 'reqB' act.
book empty ""
manage empty <<EOF2
dialog "rtkAddressBook"
    snapshot
    press 1
EOF2
expect "empty book" "$(states empty view edit del_ newg shwc xprt mprt reqB)" \
  "view=on edit=off del_=off newg=on shwc=gone xprt=off mprt=on reqB=on"

exit $fail
