// CHxText from an object-layer value: strings, names and the content of streams.
#include "CHxText.h"

#include "CHxTextHost.h"

#include <TarvFileHFT.h>

#include <cstring>
#include <vector>

using namespace hxtext;
namespace T = TarvHxText;

namespace {

template <class F> F Qel(unsigned n) {
    return HostEntry<F>(gQelHFT, n);
}
template <class F> F Support(unsigned n) {
    return HostEntry<F>(gTarvSupportHFT, n);
}

constexpr int32_t kBlock = 1026;

// The whole content of a stream in host memory, with its size; null for none.
char* ReadStream(TarvQelObj stream, int32_t& total) {
    total = 0;
    TarvStream in = Call(288, [&] {
        return Qel<TarvQel::OpenStreamProc>(TarvQel::kOpenStream)(stream, kTarvQelStreamFiltered);
    });
    std::vector<std::vector<char>> blocks;
    try {
        Call(298, [&] {
            for (;;) {
                std::vector<char> block(kBlock);
                int32_t n = Support<TarvFiles::StreamReadProc>(TarvFiles::kStreamRead)(
                    in, block.data(), 1, kBlock);
                if (n <= 0) break;
                block.resize(static_cast<size_t>(n));
                total += n;
                blocks.push_back(std::move(block));
            }
        });
    } catch (...) {
        // The stream is closed on the way out too.
        Call(330, [&] { Support<TarvFiles::StreamCloseProc>(TarvFiles::kStreamClose)(in); });
        throw;
    }
    Call(330, [&] { Support<TarvFiles::StreamCloseProc>(TarvFiles::kStreamClose)(in); });
    if (total <= 0) return nullptr;
    auto* all = static_cast<char*>(HostMalloc(static_cast<uint32_t>(total)));
    if (!all) return nullptr;
    char* p = all;
    for (const auto& block : blocks) {
        std::memcpy(p, block.data(), block.size());
        p += block.size();
    }
    return all;
}

// A text of counted bytes: a PDF text string, or converted as the constructor says.
TarvText FromBytes(const char* bytes, int32_t length, bool convert, int32_t encoding) {
    if (!convert) return Hx<T::NewFromPDFTextLenProc>(T::kNewFromPDFTextLen)(bytes, length);
    if (encoding == -1)
        return Hx<T::NewFromEncodedLenProc>(T::kNewFromEncodedLen)(bytes, length,
                                                                   PlatformEncoding());
    return Hx<T::NewFromConvertedLenProc>(T::kNewFromConvertedLen)(bytes, length, encoding);
}

} // namespace

CHxText::CHxText(TarvQelObj value, TextEncoding named) {
    // -1 the platform's encoding, otherwise a conversion number
    const bool convert = named != TextEncoding::PDFText;
    const int32_t encoding = named == TextEncoding::Platform ? -1
                             : named == TextEncoding::Ascii  ? 1
                                                             : 0;
    int32_t type = Call(397, [&] { return Qel<TarvQel::GetTypeProc>(TarvQel::kGetType)(value); });
    switch (type) {
    case 5: // string
        text_ = Call(397, [&] {
            int32_t length = 0;
            char* bytes = Qel<TarvQel::CopyStringProc>(TarvQel::kCopyString)(value, &length);
            try {
                TarvText t = FromBytes(bytes, length, convert, encoding);
                HostRelease(bytes);
                return t;
            } catch (...) {
                HostRelease(bytes);
                throw;
            }
        });
        break;
    case 4: // name
        text_ = Call(397, [&] {
            TarvAtom atom = Qel<TarvQel::GetNameProc>(TarvQel::kGetName)(value);
            const char* name =
                HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(atom);
            if (!convert) return Hx<T::NewFromPDFTextProc>(T::kNewFromPDFText)(name);
            if (encoding == -1)
                return Hx<T::NewFromEncodedProc>(T::kNewFromEncoded)(name, PlatformEncoding());
            return Hx<T::NewFromConvertedProc>(T::kNewFromConverted)(name, encoding);
        });
        break;
    case 8: { // stream
        int32_t total = 0;
        char* content = ReadStream(value, total);
        if (!content) break;
        try {
            text_ = Call(397, [&] { return FromBytes(content, total, convert, encoding); });
        } catch (...) {
            HostRelease(content);
            throw;
        }
        HostRelease(content);
        break;
    }
    default:
        text_ = Call(397, [] { return Hx<T::NewProc>(T::kNew)(); });
    }
}
