// The new-password rule and the file's current-password check.
#include <QvkHandler/PasswordChecks.h>

#include <HxPKI/Providers/CredentialFile.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

namespace QvkHandler {

bool PasswordQualifier::operator()(const CUIContext& context, const CHxText& password) const {
    // An empty password is refused separately, whatever the minimum is. The length is counted in
    // the text's units, not in bytes.
    if (!password.IsEmpty() && password.GetUnitCount() >= kMinimumLength) return true;
    ShowNoteAlert(context, "IDS_ErrPasswordInAdequate6");
    return false;
}

// A file is tested by logging in with the password turned into its PKCS#12 key form, while the
// token overload passes the plain text.
bool VerifyCurrentPassword(HxCrypt::ICredentialFile& file, const CHxText& password) {
    const HxUtil::CConstText view(password.Text());
    return file.login(HxCrypt::MakeP12PasswordKey(view));
}

bool VerifyCurrentPassword(PKCS11::IToken& token, const CHxText& password) {
    return token.CheckPassword(HxUtil::CConstText(password.Text()));
}

} // namespace QvkHandler
