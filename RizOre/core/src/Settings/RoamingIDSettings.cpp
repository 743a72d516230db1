#include "RizOre/Settings/RoamingIDSettings.h"

#include "SectionBuild.h"

#include <HxCrypt/Algorithms/Random.h>

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

CabRoamingIDAccount::CabRoamingIDAccount(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this, {{"AccountName", "FriendlyName"}, {"URL", "ServerURL"}});
}

std::string CabRoamingIDAccountArray::newKey(settings::StoredEntries& stored, size_t,
                                             const ISettingsValue*) const {
    static const char digits[] = "0123456789ABCDEF";
    for (;;) {
        uint8_t bytes[4];
        HxCrypt::generateRandom(bytes, sizeof bytes);
        std::string key;
        for (uint8_t b : bytes) {
            key += digits[b >> 4];
            key += digits[b & 0xF];
        }
        if (!stored.has(key)) return key;
    }
}

XMLRoamingIDAccount::XMLRoamingIDAccount(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, true, {{"AccountName", "Name"}, {"URL", "URL"}});
}

CabRoamingIDGeneral::CabRoamingIDGeneral(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this,
                    {{"UseAuth", "@HxPKI/Kerberos_AuthMechanism/ServiceName"},
                     {"UseRegProvider", "@HxPKI/SPIs/AuthMechanisms"},
                     {"Providers", "@HxPKI/SPIs/AuthMechanisms"}});
}

XMLRoamingIDGeneral::XMLRoamingIDGeneral(const std::string& name) : XMLTag(name) {
    BuildXMLMembers(*this, *this, false,
                    {{"UseAuth", "Kerberos"},
                     {"UseRegProvider", "AuthMechanisms/UseRegisteredProviders"},
                     {"Providers", "AuthMechanisms/Providers", "Provider"}});
}
