#!/usr/bin/env bash
# tarvix prefs get walks key paths into sub-cabinets and prints every kind of value; a cabinet
# prints as a sorted, indented listing.  The preference file is written here in the store's
# text form, so what is printed is checked against bytes chosen by hand.
set -u
tarvix=$1
export TARVIX_HOME=$(mktemp -d)
trap 'rm -rf "$TARVIX_HOME"' EXIT
fail=0
mkdir -p "$TARVIX_HOME/Preferences"
# Texts: "Str" is "Hé" in UTF-8, "Wide" "Hi" as a UTF-16 string, "Text" "Kö ☺", "Ctl" the
# bytes a LF b \ c.  Keys: "a/b" and "back\slash" (as %2F and %5C), "sp ace", the numbers
# of "List" out of order, "01" not a number.
cat >"$TARVIX_HOME/Preferences/Test.prefs" <<'EOF'
tarvix-preferences 1
section :Test
cab :Kinds
  bool :Yes 1
  bool :No 0
  int :Neg -42
  uns :Big 4294967295
  double :Half 0x1.8p+1
  double :Tenth 0x1.999999999999ap-4
  int :Min -2147483648
  atom :Name :Orvane.Timestamp.v0
  string :Str x48C3A9
  string :Wide xFEFF00480069
  string :Null -
  text :Text x004B00F60020263A
  binary :Bin x00FF0A
  binary :Empty x
  string :Ctl x610A625C63
  string :a%2Fb x736C617368
  string :back%5Cslash x6273
  string :sp%20ace x31
  cab :Deep
    cab :Er
      cab :Est
        int :Leaf 7
        cab :a%2Fb
          bool :In 1
        end
      end
    end
  end
end
cab :List
  string :x x78
  cab :10
    text :Name x0054
  end
  cab :2
    text :Name x0032
  end
  cab :0
    text :Name x0030
  end
  string :01 x3031
end
cab :Empty
end
cab :Odd
  text :line%0Abreak x0009
  string :%5C x5C
end
eof
EOF

# case DESCRIPTION STATUS CABINET [KEY]: stdout must be $want (status 0) or stderr hold it.
check() {
  local what=$1 status=$2; shift 2
  "$tarvix" prefs get Test "$@" >"$TARVIX_HOME/out" 2>"$TARVIX_HOME/err"
  local rc=$? got
  if [ "$status" -eq 0 ]; then got=$(cat "$TARVIX_HOME/out"; echo .); got=${got%.}
  else got=$(cat "$TARVIX_HOME/err"); fi
  if [ $rc -ne "$status" ] || { [ "$status" -eq 0 ] && [ "$got" != "$want" ]; } ||
     { [ "$status" -ne 0 ] && [[ "$got" != *"$want"* ]]; }; then
    echo "FAIL: $what (status $rc, wanted $status)"
    printf '  wanted: %s\n' "$want"; printf '  got:    %s\n' "$got"
    fail=1
  else
    echo "ok: $what"
  fi
}

# Values alone print as they are.
while IFS='|' read -r key value; do
  want="$value"$'\n'
  check "value $key" 0 Kinds "$key"
done <<'EOF'
Yes|true
No|false
Neg|-42
Big|4294967295
Half|3
Tenth|0.1
Min|-2147483648
Name|Orvane.Timestamp.v0
Str|Hé
Wide|Hi
Null|
Text|Kö ☺
Bin|00FF0A
Empty|
a\/b|slash
back\\slash|bs
sp ace|1
Deep/Er/Est/Leaf|7
Deep/Er/Est/a\/b/In|true
EOF
want=$'T\n'; check "a numbered entry" 0 List 10/Name
want=$'a\nb\\c\n'; check "control bytes of a value alone stay as they are" 0 Kinds Ctl

want=$'Leaf (int) 7\na\\/b (cab)\n  In (bool) true\n'
check "a cabinet three deep" 0 Kinds Deep/Er/Est
want=$'Er (cab)\n  Est (cab)\n    Leaf (int) 7\n    a\\/b (cab)\n      In (bool) true\n'
check "nested cabinets indent" 0 Kinds Deep
want=$'0 (cab)\n  Name (text) 0\n2 (cab)\n  Name (text) 2\n10 (cab)\n  Name (text) T\n01 (string) 01\nx (string) x\n'
check "numbers first, by value; then bytes" 0 List
want=''; check "an empty cabinet lists nothing" 0 Empty
want=$'\\\\ (string) \\\\\nline\\x0Abreak (text) \\x09\n'
check "a listing escapes \\ and control bytes of keys and values" 0 Odd
want=$'\t\n'; check "a key with a line break" 0 Odd $'line\nbreak'
want=$'\\\n'; check "the key \\" 0 Odd '\\'
want=$'Big (uns) 4294967295
Bin (binary) 00FF0A
Ctl (string) a\\x0Ab\\\\c
Deep (cab)
  Er (cab)
    Est (cab)
      Leaf (int) 7
      a\\/b (cab)
        In (bool) true
Empty (binary)
Half (double) 3
Min (int) -2147483648
Name (atom) Orvane.Timestamp.v0
Neg (int) -42
No (bool) false
Null (string)
Str (string) H\xc3\xa9
Tenth (double) 0.1
Text (text) K\xc3\xb6 \xe2\x98\xba
Wide (string) Hi
Yes (bool) true
a\\/b (string) slash
back\\\\slash (string) bs
sp ace (string) 1
'
check "the whole cabinet without a key" 0 Kinds

# Refusals: the missing element is named; a bad escape is a usage error.
want='no key "Nope" in cabinet "Kinds" of section "Test"'; check "missing key" 1 Kinds Nope
want='no key "Ist" under "Deep/Er" in cabinet "Kinds" of section "Test"'
check "missing element deep down" 1 Kinds Deep/Er/Ist/Leaf
want='"Deep/Er/Est/Leaf" in cabinet "Kinds" of section "Test" is of kind int, not a cabinet: no key "More"'
check "a value is not a cabinet" 1 Kinds Deep/Er/Est/Leaf/More
want='no key "a" in cabinet "Kinds"'; check "an unescaped / splits the key" 1 Kinds a/b
want='no key "" under "Deep" in cabinet "Kinds"'; check "an empty element is the empty key" 1 Kinds Deep//Er
want='has a \ that is not \/ or \\'; check "unknown escape" 2 Kinds 'back\slash'
want='has a \ that is not \/ or \\'; check "trailing backslash" 2 Kinds 'Deep\'
want='no cabinet "None" in section "Test"'; check "missing cabinet without a key" 1 None
want='usage: tarvix prefs get SECTION CABINET [KEY]'; check "too many words" 2 Kinds a b
[ $fail -eq 0 ] && echo "ok: prefs get reads paths and every kind of value"
exit $fail
