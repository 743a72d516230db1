#!/bin/sh
# Builds the object layer's fuzz target with clang (libFuzzer, address and undefined-behaviour
# sanitizers) and runs it for a bounded time on a corpus seeded with the test fixtures.
# Usage: run-fuzz.sh <work folder> [seconds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
pdf=$(dirname "$here")
work=$1
seconds=${2:-30}
mkdir -p "$work/corpus"
cp "$here/../../tests/testdata/"*.pdf "$here/../../tests/testdata/"*.fdf "$work/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -o "$work/pdf-parser-fuzz" "$here/ParserFuzz.cpp" \
    "$pdf/Object.cpp" "$pdf/Lexer.cpp" "$pdf/Parser.cpp" "$pdf/Filters.cpp" "$pdf/Crypt.cpp" \
    "$pdf/Document.cpp" "$pdf/XrefReader.cpp" "$pdf/Repair.cpp" "$pdf/Writer.cpp" "$pdf/Pages.cpp" -lz
cd "$work"
exec ./pdf-parser-fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus
