#!/bin/sh
# Builds the BER reader's fuzz target with clang (libFuzzer, address and undefined-behaviour
# sanitizers) and runs it for a while over the certificate fixtures as seeds.
# Usage: run_ber_fuzz.sh <work folder> [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
work=$1
seconds=${2:-20}
cxx=${FUZZ_CXX:-clang++}
mkdir -p "$work/obj" "$work/corpus" "$work/seeds"

flags="-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -I$root/Common/HxCrypt/Public/Headers -I$root/Common/HxCrypt/Source -I$root/Common/HxUtil/Public/Headers
  -I$root/Common/qvk/src -I$root/sdk"
sources="
  Common/HxCrypt/Source/BER/Common.cpp Common/HxCrypt/Source/BER/Decoder.cpp
  Common/HxCrypt/Source/BER/Encoders.cpp Common/HxCrypt/Source/ASN1/CodecGuard.cpp
  Common/HxCrypt/Source/Core/Sources/OID.cpp Common/HxCrypt/Source/Core/Sources/OIDTable.cpp
  Common/HxCrypt/Source/Core/Sources/TVPair.cpp Common/HxCrypt/Source/Core/Sources/DERValue.cpp
  Common/HxCrypt/Source/ASN1/TypeValuePair.cpp
  Common/HxUtil/Source/Base.cpp Common/HxUtil/Source/ConstMem.cpp Common/HxUtil/Source/MemBlob.cpp
  Common/HxUtil/Source/Exception.cpp Common/qvk/src/Jq_MemImpl.cpp Common/qvk/src/HostAccess.cpp"

objects=
for s in $sources; do
    o="$work/obj/$(echo "$s" | tr / _).o"
    objects="$objects $o"
    # shellcheck disable=SC2086
    "$cxx" $flags -c "$root/$s" -o "$o" &
done
"$cxx" $flags -c "$here/BerDecoderFuzz.cpp" -o "$work/obj/BerDecoderFuzz.o" &
wait
for o in $objects "$work/obj/BerDecoderFuzz.o"; do test -s "$o" || { echo "compile failed: $o" >&2; exit 1; }; done
rm -f "$work/libber.a"
ar rcs "$work/libber.a" $objects
"$cxx" -fsanitize=fuzzer,address,undefined "$work/obj/BerDecoderFuzz.o" "$work/libber.a" -o "$work/ber_fuzz"

cp "$root"/Common/HxCrypt/Tests/testdata/asn1/*.der "$work/seeds/"
printf '\060\200\002\001\005\000\000' > "$work/seeds/indefinite.der"
printf '\044\200\004\002AB\004\001C\000\000' > "$work/seeds/constructed.der"
printf '\061\012\060\010\006\003\125\004\003\023\001x' > "$work/seeds/attributes.der"
"$work/ber_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work/corpus" "$work/seeds"
