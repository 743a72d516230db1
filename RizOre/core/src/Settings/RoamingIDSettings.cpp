#include "RizOre/Settings/RoamingIDSettings.h"

#include "SectionBuild.h"

using settings::BuildCabMembers;
using settings::BuildXMLMembers;

CabRoamingIDAccount::CabRoamingIDAccount(const std::string& key) : CabSetting(key) {
    BuildCabMembers(*this, *this, {{"AccountName", "FriendlyName"}, {"URL", "ServerURL"}});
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
