// What the documents' encryption methods ask of the certificate-security layer, which sits
// above the bridge and installs itself at start-up: the recipient groups read from a script
// value become a recipient list, then the document's next security (a new default filter, or a
// named crypt filter added to the security the document is given).
#pragma once
#include "StructBuilder.h"

#include <TarvBase.h>
#include <TarvKsHFT.h>
#include <TarvPDModelHFT.h>

#include <cstdint>

// Cipher codes of the methods' cEncryptionAlgorithm.
constexpr int32_t kKsCipherRC4 = 0;
constexpr int32_t kKsCipherAES128 = 1;
constexpr int32_t kKsCipherAES256 = 2;

class IKsDocEncryption {
public:
    virtual ~IKsDocEncryption() = default;
    // Every group of the value (a sequence of group maps, or one group map) names at least one
    // user entity, and every entity has a certificate.
    virtual bool GroupsValid(const StructureParser::IParser& groups) = 0;
    // The whole document for the groups: "Orvane.RizOre" becomes the document's new crypt
    // handler with security data of one default filter.
    virtual void EncryptForRecipients(TarvPDDoc doc, const StructureParser::IParser& groups,
                                      bool encryptMetadata, int32_t cipher) = 0;
    // A named crypt filter for the group (one): added to the document's new "Orvane.RizOre"
    // security, or that security made with it; its method and key go to the document's crypt
    // filters.  KsErrorException 14 when that security has no data, 5 for a name it has.
    virtual void AddRecipientListCryptFilter(TarvPDDoc doc, TarvAtom filter,
                                             const StructureParser::IParser& group,
                                             int32_t cipher, int32_t keyLength) = 0;
};

// The layer the methods use (none until it installs itself); answers the one it replaces.
IKsDocEncryption* SetKsDocEncryption(IKsDocEncryption* layer);
IKsDocEncryption* KsDocEncryption();

// Adds the encryption methods to a document's object (the class extender of "Doc").
extern "C" void KsExtendDocument(TarvKsObject object, void* client);
