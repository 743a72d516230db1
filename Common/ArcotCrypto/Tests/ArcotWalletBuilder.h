// Wallet bytes for the soft-token tests: protected keys, named attributes, cards and wallets
// written with the library's DER writer, element by element as the tests need them.
#pragma once
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace arcottest {

// A [tag] protected key of the RSA key (modulus and private exponent in hex) under a
// check-summed PIN (0x0B07: "6" passes), no mask.
inline HxUtil::CMemBlob ProtectedKey(const std::string& n, const std::string& d, uint32_t tag = 0) {
    const HxUtil::CMemBlob plain = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newIntegerEncoder(0),
         BER::newFlatSequence({BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.2.0")),
                               BER::newNullEncoder()}),
         BER::newOctetStringEncoder(BER::encodeToBlob(BER::newFlatSequence(
             {BER::newUnsignedIntegerEncoder(asn1test::Bytes(n)), BER::newUnsignedIntegerEncoder(asn1test::Bytes(d))})))}));
    const HxUtil::CMemBlob safe = BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(HxCrypt::COID::fromDotted("2.16.840.1.113862.9.1.1")),
         BER::newFlatSequence({BER::newOctetStringEncoder(asn1test::Bytes("AA")), BER::newIntegerEncoder(1),
                               BER::newIntegerEncoder(0x0B07), BER::newIntegerEncoder(0),
                               BER::newIntegerEncoder(0)})}));
    return BER::encodeToBlob(BER::newImplicitTagger(
        BER::newFlatSequence({BER::newEncodedEncoder(safe), BER::newOctetStringEncoder(plain)}), tag));
}

// The bytes with another first (tag) octet.
inline HxUtil::CMemBlob Retag(HxUtil::CMemBlob der, uint8_t tag) {
    der.MakeUnique()[0] = tag;
    return der;
}

// A card's [3] named attributes.
inline HxUtil::CMemBlob Attributes(std::initializer_list<std::pair<std::string, std::string>> entries) {
    BER::CSequenceEncoder list;
    BER::newSequenceEncoder(list);
    for (const auto& [name, value] : entries)
        BER::addToConstructed(list, BER::newFlatSequence(
                                        {BER::newTextEncoder(HxUtil::CText(name.c_str()), 12),
                                         BER::newOctetStringEncoder(HxUtil::CMemBlob(value.data(), value.size()))}));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, list);
    return Retag(BER::encodeToBlob(flat), 0xA3);
}

// A card: its version, the name "card" and the given elements.
inline HxUtil::CMemBlob Card(std::initializer_list<HxUtil::CMemBlob> after, int64_t version = 1) {
    BER::CSequenceEncoder card;
    BER::newSequenceEncoder(card);
    BER::addToConstructed(card, BER::newIntegerEncoder(version));
    BER::addToConstructed(card, BER::newTextEncoder(HxUtil::CText("card"), 12));
    for (const HxUtil::CMemBlob& e : after)
        BER::addToConstructed(card, BER::newVerbatimEncoder(e));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, card);
    return BER::encodeToBlob(flat);
}

// A wallet of the given cards, name (as UTF8String or PrintableString) and trailing elements.
inline HxUtil::CMemBlob Wallet(std::initializer_list<HxUtil::CMemBlob> cards,
                        std::initializer_list<HxUtil::CMemBlob> after = {}, int64_t version = 0,
                        uint32_t nameType = 12) {
    BER::CSequenceEncoder list;
    BER::newSequenceEncoder(list);
    for (const HxUtil::CMemBlob& c : cards)
        BER::addToConstructed(list, BER::newVerbatimEncoder(c));
    BER::CEncoderRef cardList;
    BER::flattenEncoder(cardList, list);
    BER::CSequenceEncoder w;
    BER::newSequenceEncoder(w);
    BER::addToConstructed(w, BER::newIntegerEncoder(version));
    BER::addToConstructed(w, BER::newTextEncoder(HxUtil::CText("wallet"), nameType));
    BER::addToConstructed(w, cardList);
    for (const HxUtil::CMemBlob& e : after)
        BER::addToConstructed(w, BER::newVerbatimEncoder(e));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, w);
    return BER::encodeToBlob(flat);
}

} // namespace arcottest
