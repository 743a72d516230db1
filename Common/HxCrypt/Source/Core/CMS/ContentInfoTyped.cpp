// ContentInfo around the CMS values that carry other content: signed, enveloped and
// encrypted data.
#include <HxCrypt/CMS/CMSEncryptedData.h>
#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/CMS/ContentInfo.h>

namespace HxCrypt {

// Ties signed, enveloped and encrypted data to their content-type rows. The constructors go
// through the general row-and-codec constructor, which clones the content, so the caller keeps its
// own object. Each getter asks getContentAs for the same row and type as its constructor, so the
// two must change together.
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
