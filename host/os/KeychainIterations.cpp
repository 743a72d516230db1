// The password iteration counts a PKCS#12 file asks for, read before anything is derived: a
// file that asks for more than the limit is refused instead of computed.
#include "KeychainFile.h"

#include <openssl/asn1t.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace tarv::host::keychain {
namespace {

// A missing count and a negative one also give UINT64_MAX, so both land above the limit instead of
// passing as 0.
uint64_t Count(const ASN1_INTEGER* n) {
    uint64_t v = 0;
    // A count that does not read as a 64-bit number is more than any limit.
    return n && ASN1_INTEGER_get_uint64(&v, n) == 1 ? v : UINT64_MAX;
}

// The count of a password-based algorithm (PKCS#12 PBE, PKCS#5 PBES1 or PBES2 with PBKDF2);
// 0 for another algorithm.
uint64_t CountOf(const X509_ALGOR* alg) {
    if (!alg) return 0;
    const ASN1_OBJECT* oid = nullptr;
    int type = 0;
    const void* value = nullptr;
    X509_ALGOR_get0(&oid, &type, &value, alg);
    // The algorithms counted here all carry their parameters as a sequence, so anything else asks
    // for no iterations.
    if (type != V_ASN1_SEQUENCE) return 0;
    const ASN1_TYPE* params = alg->parameter;
    if (OBJ_obj2nid(oid) == NID_pbes2) {
        std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> p(
            static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), params)),
            PBE2PARAM_free);
        // PBES2 names its key derivation inside its own parameters; only PBKDF2 has an iteration
        // count to read there.
        if (!p || !p->keyfunc || OBJ_obj2nid(p->keyfunc->algorithm) != NID_id_pbkdf2) return 0;
        std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> k(
            static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM),
                                                                p->keyfunc->parameter)),
            PBKDF2PARAM_free);
        // The algorithm is known to be PBKDF2 here, so parameters that do not parse count as above
        // any limit rather than as 0.
        return k ? Count(k->iter) : UINT64_MAX;
    }
    // The remaining algorithms are tried as a salt and a count; a sequence of another shape does
    // not parse and gives 0.
    std::unique_ptr<PBEPARAM, decltype(&PBEPARAM_free)> p(
        static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), params)),
        PBEPARAM_free);
    return p ? Count(p->iter) : 0;
}

// The highest count among the encrypted keys of these bags, e.g. 10000 for keys of 2048 and 10000.
// Nested bags are followed by recursion, and depth bounds it: levels 0 to 4 are read, a call at
// depth 5 returns 0. Null bags give 0 too.
uint64_t BagsCount(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth) {
    uint64_t most = 0;
    for (int i = 0; bags && depth < 5 && i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag) {
            const X509_ALGOR* alg = nullptr;
            // alg is borrowed from the bag and must not be freed.
            X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &alg, nullptr);
            most = std::max(most, CountOf(alg));
        } else if (PKCS12_SAFEBAG_get_nid(bag) == NID_safeContentsBag) {
            most = std::max(most, BagsCount(PKCS12_SAFEBAG_get0_safes(bag), depth + 1));
        }
    }
    return most;
}

} // namespace

uint64_t HighestIterationCount(std::string_view bytes) {
    // d2i_PKCS12 takes the length as a long, so a larger size could not be passed on.
    if (bytes.empty() || bytes.size() > LONG_MAX) return 0;
    // d2i_PKCS12 moves this pointer forward as it parses, hence a local one.
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())), PKCS12_free);
    if (!p12) return 0;
    uint64_t most = 0;
    const ASN1_INTEGER* macIter = nullptr;
    if (PKCS12_mac_present(p12.get())) {
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIter, p12.get());
        // An absent count is 1.
        most = macIter ? Count(macIter) : 1;
    }
    // The unpacked stack is owned here, elements included. When unpacking fails it is null, the
    // loop is skipped and the MAC's count alone is returned.
    std::unique_ptr<STACK_OF(PKCS7), void (*)(STACK_OF(PKCS7)*)> safes(
        PKCS12_unpack_authsafes(p12.get()),
        [](STACK_OF(PKCS7) * s) { sk_PKCS7_pop_free(s, PKCS7_free); });
    for (int i = 0; safes && i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* p7 = sk_PKCS7_value(safes.get(), i);
        // An encrypted part states its algorithm outside the ciphertext, so the count is readable
        // without the password.
        if (OBJ_obj2nid(p7->type) == NID_pkcs7_encrypted) {
            if (p7->d.encrypted && p7->d.encrypted->enc_data)
                most = std::max(most, CountOf(p7->d.encrypted->enc_data->algorithm));
        } else if (OBJ_obj2nid(p7->type) == NID_pkcs7_data) {
            // A new stack that this block frees with its bags; BagsCount takes a null one as
            // empty.
            STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(p7);
            most = std::max(most, BagsCount(bags, 0));
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
    }
    return most;
}

} // namespace tarv::host::keychain
