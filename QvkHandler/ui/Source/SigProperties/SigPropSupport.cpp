/*
 * Turns sessions, cabinets, dictionaries and dates into texts for the dialog's tabs, and searches
 * certificate chains for short or directly trusted ones. The name and date functions do their work
 * inside Held and write the fallback text before anything that can fail, so a failure halfway
 * leaves that text in place. The signer's name is built in layers, each source being asked only
 * under the conditions set by the one before. The chain searches share one loop that counts links
 * no further than the limit requires, and they return the end iterator when nothing fits.
 */
#include "SigPropSupport.h"

#include "SigPropDialog.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "StringTable.h"

#include <iterator>
#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/CertGraphUtils.h>
#include <RizOreDialogs/SigTexts.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <TarvCoreHFT.h>
#include <TarvDateHFT.h>
#include <TarvSigHostHFT.h>
#include <TarvQelHFT.h>

#include <cstring>

CHxText SigPropStr(const char* name) {
    return SigDialogString(name);
}

// Returns a copy, so the caller does not depend on how long the host keeps its string.
std::string SigPropAtomText(TarvAtom atom) {
    if (atom == kTarvNullAtom) return "";
    const char* s = HX_HOST_CALL("SigPropDialog", HostEntry<TarvCore::AtomGetStringProc>(
                                                      gCoreHFT, TarvCore::kAtomGetString)(atom));
    return s ? s : "";
}

bool SigPropHasXFA() {
    // The table must be tested first, because the presence entry is fetched from it.
    if (!gXFAHFT.hft) return false;
    return HX_HOST_CALL("SigPropDialog", HostEntry<TarvSigHost::XFAPresentProc>(
                                             gXFAHFT, TarvSigHost::kXFAPresent)()) != 0;
}

CHxText SigProp_NotAvailable() {
    return SigPropStr("IDS_NOT_AVAILABLE");
}

// Compares the text itself, so a name that happens to read exactly like the fallback also counts
// as not available.
bool SigProp_IsNotAvailable(const CHxText& text) {
    return text.CompareExact(SigProp_NotAvailable()) == 0;
}

namespace {

// Runs work on out; whatever it raises (an undecodable certificate, a host error, no memory)
// leaves out as far as it got: "not available" unless the value was already set.
template <class Work> CHxText& Held(CHxText& out, Work&& work) {
    try {
        work();
    } catch (...) {
    }
    return out;
}

} // namespace

CHxText& SigProp_SessionSignerName(CHxText& out, const HxPKI::IBaseSession* session) {
    return Held(out, [&] {
        out = SigProp_NotAvailable();
        if (!session) return;
        HxUtil::CMemBlob der = session->GetSignerCert();
        // An empty blob ends here with the fallback text and is not handed to the certificate
        // decoder.
        if (der.Size() == 0) return;
        HxCrypt::CCert cert(der);
        out = CHxText(HxCrypt::getPartyCommonName(cert, true).GetText());
    });
}

CHxText& SigProp_CabSignerName(CHxText& out, const CHxCab* results) {
    return Held(out, [&] {
        out = SigProp_NotAvailable();
        if (results && !results->IsEmpty() && results->HasKey("Name"))
            out = CHxText(results->GetTextRef("Name"));
    });
}

// With a session the cabinet is not asked, even if the session yields no name. The dictionary is
// asked after either one fails. Both inner calls hold their own exceptions, so a certificate that
// cannot be decoded still lets the dictionary's /Name be tried.
CHxText& SigProp_GetSignerName(CHxText& out, const SigPropDialogImpl& d) {
    return Held(out, [&] {
        if (d.session)
            SigProp_SessionSignerName(out, d.session);
        else
            SigProp_CabSignerName(out, &d.results);
        if (SigProp_IsNotAvailable(out) && d.sigDict.GetType() == kQelDict) {
            CQelObj name = d.sigDict.Get(QelAtom("Name"));
            if (name.GetType() == kQelString) {
                out = CHxText::Adopt(name.GetText());
            } else {
                out = SigProp_NotAvailable();
            }
        }
    });
}

CHxText& SigProp_DateText(CHxText& out, const CHxDate* date) {
    return Held(out, [&] {
        out = SigProp_NotAvailable();
        if (!date) return;
        // The conversion to local time works on a copy, so the caller's date keeps its value.
        CHxDate local(*date);
        local.ToLocalTime();
        char* text = local.Format(TarvHxDate::kFormGeneral);
        if (!text) return;
        // The host's string is freed however the rest ends.
        const struct Freed {
            char* p;
            ~Freed() { HostFree(p); }
        } held{text};
        // Offsets 4 and 7 follow a four-digit year and a two-digit month. The length test keeps
        // both writes inside the string, and a shorter text is shown unchanged.
        if (std::strlen(text) > 11) {
            text[4] = '/';
            text[7] = '/';
        }
        out = CHxText(text, TextEncoding::PDFText);
    });
}

// The answer is inverted to suit an enumeration: 1 means go on. Entries of other types, and
// dictionaries where /PreRelease is missing or no boolean, give 1 as well.
int32_t SigProp_IsNotPreRelease(TarvQelObj key, TarvQelObj value, void*) {
    CQelObj k(key), v(value);
    if (k.GetType() != kQelName || v.GetType() != kQelDict) return 1;
    CQelObj pre = v.Get(QelAtom("PreRelease"));
    return pre.GetType() == kQelBool && pre.GetBool() ? 0 : 1;
}

namespace {

// Counts to stopAfter + 1 at most, which is enough to tell that a chain is too long: with
// stopAfter 1, a chain of five links gives 2.
uint32_t LinkCount(HxPKI::ICertChain& chain, uint32_t stopAfter) {
    uint32_t n = 0;
    for (auto it = chain.LinksBegin(), end = chain.LinksEnd(); !(it == end) && n <= stopAfter;
         ++it)
        ++n;
    return n;
}

HxPKI::ChainIterator FindShort(HxPKI::ChainIterator first, const HxPKI::ChainIterator& last,
                               uint32_t limit, bool nonEmpty) {
    while (!(first == last)) {
        const uint32_t n = LinkCount(*first, limit);
        if (n <= limit && (!nonEmpty || n > 0)) break;
        ++first;
    }
    return first;
}

// Tries each chain of at most one link until one holds a certificate whose subject equals its
// issuer.
bool SelfSignedSingle(HxPKI::ChainIterator it, const HxPKI::ChainIterator& end, bool nonEmpty) {
    for (;;) {
        it = nonEmpty ? FindShortNonEmptyChain(it, end, 1) : FindShortChain(it, end, 1);
        if (it == end) return false;
        auto link = it->LinksBegin();
        // Without nonEmpty the search also returns chains with no link, and those have no
        // certificate to read.
        if (!(link == it->LinksEnd())) {
            HxCrypt::CCert cert(link->GetCertificate());
            if (cert.getSubject() == cert.getIssuer()) return true;
        }
        // Steps past the rejected chain, since the search would otherwise return the same one for
        // ever.
        ++it;
    }
}

} // namespace

HxPKI::ChainIterator FindShortChain(const HxPKI::ChainIterator& first,
                                    const HxPKI::ChainIterator& last, uint32_t limit) {
    return FindShort(first, last, limit, false);
}

HxPKI::ChainIterator FindShortNonEmptyChain(const HxPKI::ChainIterator& first,
                                            const HxPKI::ChainIterator& last, uint32_t limit) {
    return FindShort(first, last, limit, true);
}

bool HasSelfSignedSingleChain(HxPKI::ICertGraph& graph) {
    return SelfSignedSingle(graph.ChainsBegin(), graph.ChainsEnd(), false);
}

bool HasSelfSignedSingleTrustedChain(HxPKI::ICertGraph& graph) {
    return SelfSignedSingle(HxPKI::GetTrustedChains(graph), HxPKI::GetTrustedChainsEnd(graph),
                            true);
}

// A chain counts when the trusted link found is its last: of three links, the third gives true and
// the second does not.
bool HasDirectlyTrustedChain(HxPKI::ChainIterator first, const HxPKI::ChainIterator& last) {
    for (; !(first == last); ++first) {
        auto trusted = HxPKI::FindTrustedLink(*first);
        // A chain without a trusted link is skipped before the increment, which must not be
        // applied to the end iterator.
        if (trusted == first->LinksEnd()) continue;
        ++trusted;
        if (trusted == first->LinksEnd()) return true;
    }
    return false;
}
