// The password policy handler "Standard": its description of a policy and its saved passwords.
#include "HandlerProcs.h"

#include "PolicyCabs.h"

#include "HostFrame.h"
#include "LockboxEntries.h"

#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Exception.h>

namespace secpolicy {
namespace {

constexpr const char* kModule = "STDHandler";

const char* ChangeText(int32_t p) {
    if ((p & 0x528) == 0) return "IDS_USER_PERMS_CHANGE_NONE";
    if (p & 0x400) return "IDS_USER_PERMS_CHANGE_DOC_ASSEMBLY";
    if ((p & 0x100) && !(p & 0x8) && !(p & 0x20)) return "IDS_USER_PERMS_CHANGE_FORM_FILL";
    if ((p & 0x120) == 0x120 && !(p & 0x8)) return "IDS_USER_PERMS_CHANGE_ANNOT_FILL";
    if ((p & 0x128) == 0x128) return "IDS_USER_PERMS_CHANGE_ALL";
    return nullptr;
}

const char* PrintingText(int32_t p) {
    if (!(p & 0x4)) return "IDS_USER_PERMS_PRINT_NONE";
    return (p & 0x800) ? "IDS_USER_PERMS_PRINT_PS" : "IDS_USER_PERMS_PRINT_BASIC";
}

int32_t MinVersion(int32_t revision, int32_t method) {
    switch (revision) {
    case 2: return 3;
    case 4: return method == 2 ? 6 : 7;
    case 5: return 9;
    default: return 5;
    }
}

void PutId(CHxCab& out, const char* key, const char* ids) {
    out.PutString(key, ids);
}

} // namespace

extern "C" int32_t STDHandler_DescribePolicy(void*, TarvCab policyCab, int32_t operation,
                                             TarvCab outCab) {
    if (operation < 0 || operation > 2) return 1;
    try {
        CHxCab policy = CHxCab::Borrow(policyCab), out = CHxCab::Borrow(outCab);
        CopyEntries(policy, out);
        CHxCab data = CHxCab::Borrow(SubCab(out, "SP_HandlerData"));
        const CHxCab& d = data;
        const int32_t p = d.IsEmpty() ? 0 : d.GetInt("PDPerms", 0);
        const bool attachOnly = !d.IsEmpty() && d.GetBool("EncryptAttachmentsOnly", false);
        const bool plainMeta = !d.IsEmpty() && d.GetBool("PlaintextMetadata", false);
        PutId(out, "SP_EncryptedParts",
              attachOnly  ? "IDS_EncryptedComponents_Attach"
              : plainMeta ? "IDS_EncryptedComponents_Metadata"
                          : "IDS_EncryptedComponents_All");
        const bool userPW = !d.IsEmpty() && d.GetBool("NewUserPW", false);
        const bool ownerPW = !d.IsEmpty() && d.GetBool("NewOwnerPW", false);
        PutId(out, "SP_OpenPasswordText", userPW ? "IDS_REQUIRED" : "IDS_NOT_REQUIRED");
        PutId(out, "SP_PermsPasswordText", ownerPW ? "IDS_REQUIRED" : "IDS_NOT_REQUIRED");
        if (const char* change = ChangeText(p)) PutId(out, "SP_ChangeText", change);
        PutId(out, "SP_PrintingText", PrintingText(p));
        PutId(out, "SP_CopyText", (p & 0x10) ? "IDS_Allowed" : "IDS_NotAllowed");
        PutId(out, "SP_AccessibleText", (p & 0x200) ? "IDS_Allowed" : "IDS_NotAllowed");
        out.PutInt("SP_MinTarvixVersion",
                       MinVersion(d.IsEmpty() ? 0 : d.GetInt("Revision", 0),
                                  d.IsEmpty() ? 2 : d.GetInt("EncryptionMethod", 2)));
        return 0;
    } catch (const HxUtil::CErr&) {
        throw HxUtil::CErr(kModule, __LINE__);
    }
}

void STDHandler_AddSavedPasswords(CHxCab& settings) {
    if (!LockboxSavingAllowed()) return;
    for (auto [idKey, pwKey] : {std::pair{"UserPWId", "UserPW"}, std::pair{"OwnerPWId", "OwnerPW"}}) {
        if (!settings.HasKey(idKey)) continue;
        CHxText user;
        HxCrypt::CSecData secret;
        if (!LockboxGetEntry(StringOf(settings, idKey).c_str(), user, secret)) continue;
        // The lockbox holds the password's UTF-8 bytes, possibly with a terminator.
        HxUtil::CMemBlob blob = secret.getData();
        std::string_view bytes(reinterpret_cast<const char*>(blob.Data()), blob.Size());
        bytes = bytes.substr(0, bytes.find('\0'));
        CHxText text(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Utf8);
        settings.PutText(pwKey, text.Text());
        text.Release(true);
    }
}

void STDHandler_ErasePasswords(CHxCab& settings) {
    for (const char* key : {"UserPW", "OwnerPW"})
        if (settings.HasKey(key)) {
            CHxText blank("", TextEncoding::PDFText);
            settings.PutText(key, blank.Text());
            settings.RemoveKey(key);
        }
}

void SecPolicy_FlattenLineBreaks(std::string& text) {
    for (const char* from : {"\r\n", "\r", "\n"}) {
        const std::string f(from);
        for (size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + 1))
            text.replace(at, f.size(), " ");
    }
}

} // namespace secpolicy
