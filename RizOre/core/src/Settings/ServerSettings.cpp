/*
 * Ties the members of the server and time-stamp server sections to their places in the host
 * preferences cabinet and in the settings file. Each section has one class for either store, and
 * its constructor hands rows of member and path to the row helpers; a member that needs its own
 * value class is created by hand and entered in members. The default time-stamp server's password
 * goes its own way: it is read as plain text, and on saving it moves to the lockbox while the
 * cabinet keeps an identifier.
 */
#include "RizOre/Settings/ServerSettings.h"

#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SettingsText.h"

#include "LockboxEntries.h"
#include "SectionBuild.h"

#include <HxUtil/SecretBytes.h>

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

bool IKvtDefaultServerSettings::isSet() const {
    // One set member is enough; a name without a member, or a member without a value, is passed
    // over.
    for (const char* name : {"ServerName", "ServerURL"})
        if (const SettingMemberDesc* m = findMember(name); m && m->value && m->value->isSet())
            return true;
    return false;
}

bool IDefaultTimeStampServer::isSet() const {
    // Password is not among these names, so a password by itself leaves the section unset.
    for (const char* name : {"Name", "URL", "AuthRequired", "LockBoxID", "User", "RevCheck",
                             "EstSize", "HashName", "HashOID"})
        if (const SettingMemberDesc* m = findMember(name); m && m->value && m->value->isSet())
            return true;
    return false;
}

CabKvtServerSettings::CabKvtServerSettings(const std::string& key) : CabSetting(key) {
    // The member URL lies under "Server" in the cabinet but under "URL" in the file, so code that
    // serves both has to go by the member name.
    BuildCabMembers(*this, *this, {{"Name", "Name"}, {"URL", "Server"}});
}
XMLKvtServerSettings::XMLKvtServerSettings(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, true, {{"Name", "Name"}, {"URL", "URL"}});
}

CabKvtDefaultServerSettings::CabKvtDefaultServerSettings(const std::string& key)
    : SecurityPrefsSetting(key) {
    BuildCabMembers(*this, *this, {{"ServerName", "ServerName"}, {"ServerURL", "ServerURL"}});
}
XMLKvtDefaultServerSettings::XMLKvtDefaultServerSettings(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, true, {{"ServerName", "Name"}, {"ServerURL", "URL"}});
}

CabTimeStampServerSettings::CabTimeStampServerSettings(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this,
                    {{"Name", "Name"}, {"URL", "Server"}, {"AuthRequired", "AuthRequired"}});
    // Made by hand because its value is a CabLockboxIDSetting; it is entered under its member name
    // and also added as a node of the cabinet.
    auto* lockbox = new CabLockboxIDSetting("LockboxId", true);
    members["LockBoxID"].value = lockbox;
    addChild(lockbox);
}
XMLTimeStampServerSettings::XMLTimeStampServerSettings(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, true,
                    {{"Name", "Name"},
                     {"URL", "URL"},
                     {"AuthRequired", "AuthRequired"},
                     {"LockBoxID", "Authentication"}});
}

namespace {

// The default server's "Password": read as a host string; on saving, a user and password
// both set and not empty go to the lockbox and its identifier is written as "LockboxId",
// and the plain "Password" is taken out of the cabinet.
class CabLockboxedPassword : public SecretStringSetting, public CabKey {
public:
    CabLockboxedPassword(IDefaultTimeStampServer& owner) : CabKey(4, "Password"), owner(owner) {}
    void load(CHxCab& parent) override {
        // An absent key, or one of another type, leaves the setting as it was instead of turning
        // it into an empty password.
        if (!CabHasKeyOfType(parent, key, 4)) return;
        const char* s = parent.GetString(key.c_str());
        setSecret(s ? s : "");
    }
    void save(CHxCab& parent, const settings::SaveContext& context) override {
        StringSetting* user = owner.getUser();
        if (state == settings::kUnset || !user || !user->isSet() || secret.empty() ||
            user->getValue().empty())
            return;
        try {
            // The lockbox keeps a text password as its UTF-8 and two zero bytes.
            HxUtil::SecretBytes terminated = secret;
            // The length is given because the zeros would end a C string at once: a password of 5
            // bytes becomes 7.
            terminated.Append("\0\0", 2);
            // The lockbox entry is replaced before the cabinet is changed, so if this throws, the
            // old identifier and the old key are still in place.
            const std::string id = settings::ReplaceLockboxEntry(
                settings::StoredLockboxId(parent, "LockboxId", false),
                settings::HostStringText(user->getValue()),
                HxCrypt::CSecData(terminated.data(), static_cast<uint32_t>(terminated.size())),
                "time-stamp server password", context);
            parent.EnsureCab();
            parent.PutString("LockboxId", id.c_str());
            if (parent.HasKey(key.c_str())) parent.RemoveKey(key.c_str());
            wipe(); // the lockbox holds it now
        } catch (...) {
            settings::ReportNotStored({"time-stamp server password"}, context);
        }
    }

private:
    IDefaultTimeStampServer& owner;
};

} // namespace

CabDefaultTimeStampServer::CabDefaultTimeStampServer(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this,
                    {{"Name", "Name"}, {"URL", "URL"}, {"AuthRequired", "AuthReqd"}, {"User", "User"}});
    // The password's node stands between the two groups of rows, ahead of LockBoxID, whose row
    // uses the same "LockboxId" key that the password's save writes.
    auto* password = new CabLockboxedPassword(*this);
    members["Password"].value = password;
    addChild(password);
    BuildCabMembers(*this, *this,
                    {{"LockBoxID", "LockboxId"},
                     {"EstSize", "Size"},
                     {"RevCheck", "ReqRevCheck"},
                     {"HashName", "HashAlgo"},
                     {"HashOID", "HashOID"}});
}

XMLDefaultTimeStampServer::XMLDefaultTimeStampServer(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, true,
                    {{"Name", "Name"},
                     {"URL", "URL"},
                     {"AuthRequired", "AuthRequired"},
                     {"User", "User"},
                     {"LockBoxID", "Authentication"},
                     {"EstSize", "Size"},
                     {"RevCheck", "RequireRevCheck"},
                     {"HashName", "HashAlgorithm"},
                     {"HashOID", "HashOID"}});
    // This element is not added as a child, so a walk over the children does not meet it;
    // findChild hands it out by name from password_.
    auto* password = new XMLSecretSetting("Password");
    members["Password"].value = password;
    password_ = password;
}

IXMLParseTag* XMLDefaultTimeStampServer::findChild(const std::string& child) {
    if (child == "Password") return password_;
    return XMLTag::findChild(child);
}
