/*
 * Answers the host's questions about how far a document's author signature is trusted. Each
 * question finds the signature field, has the registered reader extract certificates and trust
 * flags, and turns one or two flag bits into an answer. The reader and the adder are shared by the
 * whole process and set from outside, while InstallDocAuthorTrust gives the host its table of
 * functions. The entry points that do this work catch all exceptions, since the host calls them
 * through a C interface.
 */
#include "RizOre/DocAuthorTrust.h"

#include "CaughtFailure.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandler.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>

#include <TarvRizOreHFT.h>
#include <TarvTelvorHFT.h>

#include <cstring>
#include <string>

namespace {

AuthorSignatureReader& Reader() {
    // Created on first use, so it exists even if the reader is registered while other static
    // objects are still being set up.
    static AuthorSignatureReader r;
    return r;
}

AuthorTrustAdder gAdder = nullptr;

// Whether the trusted identities hold the certificate with 0x20 ("RizOreHFT" entry 17).
bool TrustedIdentity(const HxUtil::CMemBlob& der) {
    // Without the host's table no certificate counts as trusted, so AuthorName gives no name.
    if (!gRizOreHFT.hft) return false;
    auto trusted = HostEntry<TarvRizOreEx::TrustBitProc>(gRizOreHFT,
                                                       TarvRizOreEx::kGetCertificateTrustBit);
    return HX_HOST_CALL("DocAuthorTrust",
                        trusted(der.Data(), static_cast<int32_t>(der.Size()))) != 0;
}

// The author's name: the signer's subject when one of the certificates is a trusted identity.
TarvText AuthorName(const CHxCab& certificates) {
    // Certificates are numbered from 0 and the loop ends at the first missing number. Any trusted
    // one in the list is enough, but the name is always that of certificate 0, the signer: if only
    // number 2 is trusted, the subject of number 0 is still returned.
    for (int32_t i = 0; certificates.HasKey(i); ++i) {
        if (!TrustedIdentity(certificates.GetBinary(i))) continue;
        const HxCrypt::CCert signer(certificates.GetBinary(0));
        const HxUtil::CText dn = HxCrypt::getPartyDN(signer, true);
        CHxText name(dn.GetText());
        TarvText out = name.Handover();
        return out;
    }
    return nullptr;
}

// The author signature field of the document, or the null object.
CQelObj AuthorField(TarvPDDoc doc) {
    TarvQelObj f =
        HX_HOST_CALL("DocAuthorTrust", HostEntry<TarvTelvor::CertificationFieldProc>(
                                           gTelvorHFT, TarvTelvor::kCertificationField)(doc));
    return CQelObj(f);
}

// The flag each kind of question is answered 0 for (kind 9 also for 0x10).
uint32_t FlagOfKind(int32_t kind) {
    static const uint32_t flags[] = {4, 0x10, 0, 0x400, 0x80, 0x100, 0x200, 0x800, 0x1000, 0x2000};
    // Kind 2 and kinds outside 0 to 9 have no flag, so DocAuthorTrust_AnswerFor gives 1 for them
    // whatever the flags are.
    return kind >= 0 && kind < 10 ? flags[kind] : 0;
}

extern "C" void DocAuthorTrust_Nothing() {}
extern "C" int32_t DocAuthorTrust_Zero() {
    return 0;
}

} // namespace

// The answer is 0 when the kind's flag is set and 1 otherwise. Kind 3 with flags 0x400 gives 0,
// and with 0x10 gives 1; kind 9 gives 0 for either 0x2000 or 0x10.
int32_t DocAuthorTrust_AnswerFor(int32_t kind, uint32_t flags) {
    uint32_t flag = FlagOfKind(kind);
    return (flag && (flags & flag)) || (kind == 9 && (flags & 0x10)) ? 0 : 1;
}

void SetAuthorTrustAdder(AuthorTrustAdder adder) {
    gAdder = adder;
}

void SetAuthorSignatureReader(AuthorSignatureReader reader) {
    Reader() = std::move(reader);
}

void DocAuthorTrust_GetSignatureInfo(TarvPDDoc doc, const CQelObj& field, CHxCab& certificates,
                                     uint32_t& trustFlags, bool validate) {
    // Cleared before anything can throw, so a caller that swallows the error goes on with flags 0.
    trustFlags = 0;
    if (!Reader()) throw HxUtil::CErr("DocAuthorTrust", __LINE__);
    AuthorSignatureInfo info;
    // Refers to info itself and not to a copy, so it stores whatever the latest read has put
    // there.
    auto keepCertificates = [&] {
        for (size_t k = 0; k < info.certificates.size(); ++k)
            certificates.PutBinary(std::to_string(k).c_str(), info.certificates[k]);
    };
    try {
        Reader()(doc, field, false, info);
        // The first read never validates. Only status 1 together with the caller's wish leads to a
        // second, validating read, which starts from an empty info so that results of the two do
        // not mix.
        if (info.status == 1 && validate) {
            info = AuthorSignatureInfo{};
            Reader()(doc, field, true, info);
        }
    } catch (const HxUtil::CErr&) {
        keepCertificates(); // those read before the failure stay; the flags stay 0
        throw;
    }
    // With a status other than 4, the caller gets no error, no certificates and flags 0.
    if (info.status != 4) return;
    keepCertificates();
    trustFlags = info.trustFlags;
}

extern "C" void DocAuthorTrust_Query(TarvTrustRequest* request) {
    try {
        TarvPDDoc doc = request->doc;
        int32_t kind = request->kind;
        // Clears the whole request, so doc and kind are saved before and put back after. The
        // answer is preset to 1, which stands when there is no document or no signature field.
        std::memset(request, 0, sizeof *request);
        request->doc = doc;
        request->kind = kind;
        request->answer = 1;
        if (!doc) return;
        CQelObj field = AuthorField(doc);
        if (field.GetType() != 6) return;
        CHxCab certificates;
        uint32_t flags = 0;
        try {
            DocAuthorTrust_GetSignatureInfo(doc, field, certificates, flags, false);
        } catch (const HxUtil::CErr&) {
            // Answered from what was read: flags 0 and the certificates read so far.
        }
        request->answer = DocAuthorTrust_AnswerFor(kind, flags);
        // Only kind 0 with an answer of 1 also gets the author's name, and it stays null unless
        // one of the certificates is a trusted identity.
        if (kind == 0 && !(flags & 4)) request->authorName = AuthorName(certificates);
    } catch (...) {
        request->answer = 1;
    }
}

// Unlike DocAuthorTrust_Query, this answers 0 when there is no document, no signature or a
// failure, and 1 only if flag 0x10 was read. The result is both stored in the request and
// returned.
extern "C" int16_t DocAuthorTrust_QueryBasic(TarvTrustRequest* request) {
    int16_t answer = 0;
    try {
        if (request->doc) {
            CQelObj field = AuthorField(request->doc);
            if (field.GetType() == 6) {
                CHxCab certificates;
                uint32_t flags = 0;
                try {
                    DocAuthorTrust_GetSignatureInfo(request->doc, field, certificates, flags,
                                                    false);
                } catch (const HxUtil::CErr&) {
                }
                answer = (flags & 0x10) ? 1 : 0;
            }
        }
    } catch (...) {
        answer = 0;
    }
    request->basicAnswer = answer;
    return answer;
}

extern "C" void DocAuthorTrust_TrustAuthor(void*, TarvPDDoc doc) {
    try {
        CHxCab certificates;
        CQelObj field = AuthorField(doc);
        uint32_t flags = 0;
        if (field.GetType() == 6) {
            try {
                // Asks for validation, unlike the two queries. An error is ignored because
                // certificates read before it are kept and can still be offered.
                DocAuthorTrust_GetSignatureInfo(doc, field, certificates, flags, true);
            } catch (const HxUtil::CErr&) {
            }
        }
        // Nothing is offered without a certificate at 0, the signer's, or before an adder has been
        // registered.
        if (certificates.HasKey(0) && gAdder) gAdder(certificates);
    } catch (...) {
        LogCaughtFailure("DocAuthorTrust", __LINE__, "offering the author's certificates");
    }
}

void InstallDocAuthorTrust() {
    auto P = [](auto f) { return reinterpret_cast<TarvProc>(f); };
    // The position in the table decides which question a function answers, and the casts hide its
    // signature from the compiler, so both must be kept in step with the host by hand. The table
    // is static so that the pointer passed on stays valid after the return.
    static const TarvProc procs[11] = {P(&DocAuthorTrust_Query),
                                       P(&DocAuthorTrust_Nothing),
                                       P(&DocAuthorTrust_Nothing),
                                       P(&DocAuthorTrust_TrustAuthor),
                                       P(&DocAuthorTrust_Zero),
                                       P(&DocAuthorTrust_Zero),
                                       nullptr,
                                       P(&DocAuthorTrust_Nothing),
                                       P(&DocAuthorTrust_Nothing),
                                       nullptr,
                                       P(&DocAuthorTrust_QueryBasic)};
    SetDocAuthorTrustProcs(procs);
}
