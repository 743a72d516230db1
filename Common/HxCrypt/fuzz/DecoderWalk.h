// What the decoder fuzz targets do with a value that decoded: read every accessor, and write
// it again where the codec writes.  Each step runs on its own, so that a part that cannot be
// read does not hide the parts after it; library exceptions are the expected failures, any
// other fault (a crash, a sanitizer report, a broken promise) is a finding.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace fuzzwalk {

// Runs f; a library exception ends it quietly.
template <class F> void Try(F&& f) {
    try {
        f();
    } catch (const HxUtil::ChainedException&) {
    }
}

// The body of a decoder target: the host booted, then each walk over the input bytes (up to
// 1 MiB) on its own.
using WalkFn = void (*)(const HxUtil::CMemBlob& input);
int Run(const uint8_t* data, size_t size, std::initializer_list<WalkFn> walks);

// The codec's DER; and, where the codec reads what it wrote, the same DER once more after a
// read of it into a copy.
HxUtil::CMemBlob Encoded(const HxCrypt::ICodec& codec);
void RoundTrip(const HxCrypt::ICodec& codec);

void WalkName(const HxCrypt::CCertName& name);
void WalkGeneralName(const HxCrypt::CGeneralName& name);
// Every extension in list order, then each typed value the library knows for certificates,
// CRLs, CRL entries and OCSP responses, decoded in place and written again.
void WalkExtensions(HxCrypt::IExtensions& extensions);
void WalkCert(const HxCrypt::CCert& cert);

} // namespace fuzzwalk
