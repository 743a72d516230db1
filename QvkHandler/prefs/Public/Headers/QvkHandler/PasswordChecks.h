// The two questions of a change-password dialog, asked without knowing what kind of digital
// ID it serves: is the new password acceptable, is the typed current password right.  Each
// predicate tells the user why it refuses (one note alert) before it answers false.
#pragma once
#include <RizOreDialogs/UIContext.h>

#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxUtil/Base.h>
#include <HxUtil/Functional.h>

namespace PKCS11 {
class IToken;
}

namespace QvkHandler {

using PasswordPredicate = HxUtil::virtual_binary_function<const CUIContext&, const CHxText&, bool>;

// A new password needs at least six characters; nothing else about it counts.
class PasswordQualifier : public PasswordPredicate {
public:
    static constexpr int32_t kMinimumLength = 6;
    bool operator()(const CUIContext& context, const CHxText& password) const override;
};

// Whether a digital-ID file takes the password as its current one (its unlock operation).
bool VerifyCurrentPassword(HxCrypt::ICredentialFile& file, const CHxText& password);
// Whether a token takes the PIN as its current one (its password verification).
bool VerifyCurrentPassword(PKCS11::IToken& token, const CHxText& password);

// T is a token or a digital-ID file with a VerifyCurrentPassword overload; the object is not
// owned and outlives the predicate.  Exceptions of the verification pass through.
template <class T> class PasswordChecker : public HxUtil::CBase, public PasswordPredicate {
public:
    explicit PasswordChecker(T* object) : object_(object) {}
    bool operator()(const CUIContext& context, const CHxText& password) const override {
        if (VerifyCurrentPassword(*object_, password)) return true;
        ShowNoteAlert(context, "IDS_ErrPasswordInvalid");
        return false;
    }

private:
    T* object_;
};

} // namespace QvkHandler
