// The certificate and CRL doubles for the tests and the benchmark that read whole corpora
// of real certificates and CRLs, and the small text helpers of the CMS and extension tests.
#pragma once
#include "X509TestDoubles.h"

#include <HxUtil/Text.h>

#include <string>

namespace vectors {

using HxCrypt::COID;
using HxUtil::CMemBlob;

// Upper-case hex without spaces, from the spaced form.
inline std::string Compact(const std::string& spaced) {
    std::string out;
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

inline std::string Utf8(const HxUtil::IConstText& t) {
    const CMemBlob b = HxUtil::ToBytes(t, 12);
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// The certificate and CRL doubles, under the names the corpus tests and the benchmark use.
using x509test::Cert;
using x509test::CRL;
using x509test::Entry;
using x509test::Extension;
using x509test::Extensions;
using x509test::Key;

} // namespace vectors
