// The digital-ID sections in their two back ends: the default IDs, directory and enrollment
// address (preferences "RizOre" and "QvkHandler"), the digital-ID files, whose bytes the store
// writes as files of the user's security folder "DigitalIDs" and lists by "Path" in
// "QvkHandler" / "DigitalIDFiles", and the attribute certificates kept per certificate in
// "RizOre" under "ExtendedCertInfo:" and the certificate's SHA-1 in upper-case hex.
#pragma once
#include "RizOre/Settings/CabArrays.h"
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

#include <string>

class CabDigitalIDsGeneral : public IDigitalIDsGeneral, public CabSetting {
public:
    explicit CabDigitalIDsGeneral(const std::string& key);
};
class XMLDigitalIDsGeneral : public IDigitalIDsGeneral, public XMLTag {
public:
    explicit XMLDigitalIDsGeneral(const std::string& name);
};

namespace settings {
// The last component of a file's name (split at "/", "\\" and ":"); empty for "", "." and
// "..", which name no file.
std::string DigitalIDFileName(const std::string& name);
} // namespace settings

// Writes the value's "Certificate" as a new file directly in the security folder's
// "DigitalIDs": named for the last component of "Name", or that name with " (1)", " (2)" ...
// when taken (also by a link, which is never followed); created exclusively with mode 0600,
// and removed again when the write fails.  False, writing nothing, when it cannot.
bool WriteDigitalIDFile(IDigitalIDFile& file, std::string& path);

// One entry of the list: "Path" as a host text; loading reads the file back.
class CabDigitalIDFile : public IDigitalIDFile, public CabSetting {
public:
    explicit CabDigitalIDFile(const std::string& key);
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;
    // Why the stored path's file was not read by load, naming it; empty when it was read or
    // no longer exists.
    const std::string& unreadable() const { return unreadable_; }

private:
    std::string unreadable_;
};
class XMLDigitalIDFile : public IDigitalIDFile, public XMLTag {
public:
    explicit XMLDigitalIDFile(const std::string& name);
};

// An added file is always a new entry; a replace or delete acts on the first stored entry
// whose file name is the element's; the stored entries are renumbered without gaps.
class CabDigitalIDFileArray
    : public CabTypedSetSetting<CabDigitalIDFile, IDigitalIDFile> {
public:
    explicit CabDigitalIDFileArray(const std::string& key)
        : CabTypedSetSetting(key, "Path", "Name") {}
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    // The entries "0", "1", ... in their numbers' order.
    void load(CHxCab& parent) override;
};

class CabAttributeCertificate : public IAttributeCertificate, public CabSetting {
public:
    explicit CabAttributeCertificate(const std::string& key);
};
class XMLAttributeCertificate : public IAttributeCertificate, public XMLTag {
public:
    explicit XMLAttributeCertificate(const std::string& name);
};

// The attribute certificates of the certificates: the keys "ExtendedCertInfo:" and 40 hex
// digits of the cabinet it is saved into.  Only the two lists are written; an entry already
// stored for a hash is kept on an add, and the entry's other keys stay.
class CabAttributeCertificateArray
    : public TypedArraySetting<IAttributeCertificate>, public CabKey {
public:
    explicit CabAttributeCertificateArray(const std::string& prefix) : CabKey(8, prefix) {}
    ISettingsValue* appendNew() override;
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;
};

// ArcotIDs never reach the preferences: the host-preferences form saves and loads nothing.
class CabArcotID : public IArcotID, public CabSetting {
public:
    explicit CabArcotID(const std::string& key) : CabSetting(key) { CreateGenericMembers(*this); }
    void save(CHxCab&, const settings::SaveContext&) override {}
    void load(CHxCab&) override {}
};
class XMLArcotID : public IArcotID, public XMLTag {
public:
    explicit XMLArcotID(const std::string& name);
};
