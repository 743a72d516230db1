// Object-layer values for the text tests: entries of the host's "Qel" table and a stream
// object holding given bytes.
#pragma once
#include "HostAccess.h"

#include <TarvFileHFT.h>
#include <TarvQelHFT.h>

#include <string>

template <class F> F Qel(unsigned n) {
    return HostEntry<F>(gQelHFT, n);
}

// A new indirect stream of doc whose data are the bytes.
inline TarvQelObj NewStreamObject(TarvQelDoc doc, const std::string& bytes) {
    auto length = static_cast<int32_t>(bytes.size());
    TarvStream source = HostEntry<TarvFiles::OpenMemStreamProc>(
        gTarvSupportHFT, TarvFiles::kOpenMemStream)(bytes.data(), length);
    TarvQelObj none = Qel<TarvQel::NewNullProc>(TarvQel::kNewNull)();
    TarvQelObj stream =
        Qel<TarvQel::NewStreamProc>(TarvQel::kNewStream)(doc, 1, source, 0, 1, none, none, length);
    HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose)(source);
    return stream;
}
