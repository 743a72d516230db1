// ContentInfo around the CMS values that carry other content: signed, enveloped and
// encrypted data.
#include <HxCrypt/CMSEncryptedData.h>
#include <HxCrypt/CMSEnvelopedData.h>
#include <HxCrypt/CMSSignedData.h>
#include <HxCrypt/ContentInfo.h>

namespace HxCrypt {

CMSContentInfo::CMSContentInfo(const CMSSignedData& content)
    : CMSContentInfo(OIDRow::kSignedData, content) {}
CMSContentInfo::CMSContentInfo(const CMSEnvelopedData& content)
    : CMSContentInfo(OIDRow::kEnvelopedData, content) {}
CMSContentInfo::CMSContentInfo(const CMSEncryptedData& content)
    : CMSContentInfo(OIDRow::kEncryptedData, content) {}

CMSSignedData* CMSContentInfo::getSignedData() {
    return getContentAs<CMSSignedData>(OIDRow::kSignedData);
}
CMSEnvelopedData* CMSContentInfo::getEnvelopedData() {
    return getContentAs<CMSEnvelopedData>(OIDRow::kEnvelopedData);
}
CMSEncryptedData* CMSContentInfo::getEncryptedData() {
    return getContentAs<CMSEncryptedData>(OIDRow::kEncryptedData);
}

} // namespace HxCrypt
