#include "RizOre/Settings/RoamingIDSettings.h"

#include "SectionBuild.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxUtil/Encoding.h>

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

CabRoamingIDAccount::CabRoamingIDAccount(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this, {{"AccountName", "FriendlyName"}, {"URL", "ServerURL"}});
}

std::string CabRoamingIDAccountArray::newKey(settings::StoredEntries& stored, size_t,
                                             const ISettingsValue*) const {
    for (;;) {
        // The encoder writes upper-case digits and a terminator after them.
        const HxUtil::CMemBlob hex = HxUtil::EncodeHex(HxCrypt::RandomBlob(4));
        const std::string key(reinterpret_cast<const char*>(hex.Data()), 8);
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
