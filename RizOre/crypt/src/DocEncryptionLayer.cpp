// The certificate-security side of the documents' encryption methods: recipient groups become
// a recipient list, and the list the document's next "Orvane.RizOre" security.
#include "CRizOreCryptShared.h"
#include "RizOre/DocEncryptionLayer.h"

#include "HostFrame.h"
#include "KsDocEncryption.h"
#include "KsErrors.h"

#include <memory>

namespace rizore_crypt {
namespace {

const char* const kLayerSource = "KsCrypt";

RecipientList ListOf(const StructureParser::IParser& groups) {
    StructureParser::CSequence sequence(groups);
    StructureParser::CMap map(groups);
    return RecipientList::FromStructure(sequence, map);
}

// One group map: it names user entities, each with a certificate.
bool GroupValid(StructureParser::CMap& group) {
    if (!group.Has("userEntities")) return false;
    StructureParser::CSequence entities;
    group.GetSequence("userEntities", entities);
    bool any = false;
    while (entities.HasMore()) {
        StructureParser::CMap entity;
        entities.GetMap(entity);
        if (!UserEntity::FromMap(entity).HasCertificate()) return false;
        any = true;
    }
    return any;
}

// The handler and its security data, which the host then owns, in one host frame.
void GiveNewSecurity(TarvPDDoc doc, const CSecurityData& sd) {
    CSecurityData* block = NewHostSecurityData(sd);
    bool taken = false;
    try {
        HostCall(kLayerSource, __LINE__, [&] {
            HostEntry<TarvPDSecurity::SetNewCryptHandlerProc>(
                gPDModelHFT, TarvPDSecurity::kSetNewCryptHandler)(doc, HandlerAtom());
            HostEntry<TarvPDSecurity::SetNewSecurityDataProc>(
                gPDModelHFT, TarvPDSecurity::kSetNewSecurityData)(doc, block);
            taken = true;
        });
    } catch (...) {
        if (!taken) DeleteHostSecurityData(block);
        throw;
    }
}

// Adds the named filter for the list to the document's new security, or gives the document
// new security holding it; its method and key go to the document's crypt filters.
void AddFilter(TarvPDDoc doc, TarvAtom filter, const RecipientList& list, int32_t cipher,
               int32_t keyLength) {
    CryptFilterData data(list, cipher, keyLength);
    if (NewCryptHandler(doc) == HandlerAtom()) {
        CSecurityData* sd = CRizOreCrypt_PendingSecurityData(doc);
        if (!sd) throw KsErrorException(kTarvKsScriptGeneral);
        if (sd->filters.count(filter)) throw KsErrorException(kTarvKsScriptBadArg);
        sd->filters.insert_or_assign(filter, data);
        sd->InstallCryptFilterKeys(doc);
        return;
    }
    GiveNewSecurity(doc, CSecurityData(filter, data));
    CRizOreCrypt_PendingSecurityData(doc)->InstallCryptFilterKeys(doc);
}

class DocEncryptionLayer : public IKsDocEncryption {
public:
    bool GroupsValid(const StructureParser::IParser& groups) override {
        StructureParser::CSequence sequence(groups);
        bool any = false;
        while (sequence.HasMore()) {
            StructureParser::CMap group;
            sequence.GetMap(group);
            if (!GroupValid(group)) return false;
            any = true;
        }
        if (any) return true;
        StructureParser::CMap single(groups);
        return GroupValid(single);
    }

    void EncryptForRecipients(TarvPDDoc doc, const StructureParser::IParser& groups,
                              bool encryptMetadata, int32_t cipher) override {
        CSecurityData sd(
            std::make_unique<DefaultCryptFilterData>(ListOf(groups), encryptMetadata, cipher));
        GiveNewSecurity(doc, sd);
    }

    void AddRecipientListCryptFilter(TarvPDDoc doc, TarvAtom filter,
                                     const StructureParser::IParser& group, int32_t cipher,
                                     int32_t keyLength) override {
        AddFilter(doc, filter, ListOf(group), cipher, keyLength);
    }
};

} // namespace
} // namespace rizore_crypt

bool MakeEmbeddedFileFilter(TarvPDDoc doc, const HxUtil::IConstMem& certificate) {
    using namespace rizore_crypt;
    try {
        RecipientList list;
        list.Insert(UserEntity::FromCertificate(HxCrypt::CCert(HxUtil::CMemBlob(certificate))));
        AddFilter(doc, HX_HOST_CALL(kLayerSource, HostAtom("DefEmbeddedFile")), list,
                  kAlgorithmRC4, KeyLengthForAlgorithm(kAlgorithmRC4));
        return true;
    } catch (...) {
        return false;
    }
}

void InstallDocEncryptionLayer() {
    static rizore_crypt::DocEncryptionLayer layer;
    SetKsDocEncryption(&layer);
}
