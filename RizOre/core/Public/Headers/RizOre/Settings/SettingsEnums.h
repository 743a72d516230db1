// Enumerated settings (kind 7): a signed 32-bit value and a table giving each allowed value a
// display string (a number of the plug-in's string table) and the token of the settings file.
// The preferences keep the number, the settings file the token.
#pragma once
#include "RizOre/Settings/SettingsValue.h"
#include "RizOre/Settings/XMLValueParser.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

// One table entry; a default entry shows "IDS_UNKNOWN" and has no token.
struct EnumText {
    uint32_t displayId = 582;
    std::string xmlText;
};
using EnumTable = std::map<int32_t, EnumText>;

namespace settings {
struct EnumRow {
    int32_t value;
    const char* displayName; // the string's name in the string table
    const char* token;
};
EnumTable MakeEnumTable(std::initializer_list<EnumRow> rows);
} // namespace settings

template <class E> class EnumSetting : public ISettingsValue, public IXMLValueParser {
public:
    void assignFrom(const ISettingsValue& source) override {
        if (source.typeId() != typeId() || source.state == settings::kUnset) return;
        if (auto* s = dynamic_cast<const EnumSetting*>(&source)) setValue(s->getValue());
    }
    uint32_t kind() const override { return settings::kKindEnum; }
    CHxText toText() const override {
        if (!isSet()) return CHxText();
        return CHxText(static_cast<uint16_t>(entryOf(value).displayId));
    }
    virtual int32_t getValue() const { return value; }
    virtual void setValue(int32_t v) {
        value = v;
        state = settings::kSet;
    }
    // Sets v only when the table has it.
    virtual void setKnownValue(int32_t v) {
        if (table.count(v)) setValue(v);
    }
    virtual const EnumTable& valueTable() const { return table; }
    // Sets the value whose token equals text byte for byte.
    virtual void setFromToken(const std::string& text) {
        for (auto& [v, entry] : table)
            if (entry.xmlText == text) {
                setValue(v);
                return;
            }
    }
    void parseValue(const std::string& text) override { setFromToken(text); }
    // The token of the current value (empty for a value without an entry).
    std::string token() const { return entryOf(value).xmlText; }

protected:
    EnumText entryOf(int32_t v) const {
        auto it = table.find(v);
        return it == table.end() ? EnumText{} : it->second;
    }
    int32_t value = 0;
    EnumTable table;
};

enum ComponentsToEncrypt : int32_t {};
enum PolicyCompatibility : int32_t {};
enum PSPrintingAllowed : int32_t {};
enum PSChangesAllowed : int32_t {};
enum DocWarningReview : int32_t {};
enum ReqRevCheck : int32_t {};
enum TimeForValidation : int32_t {};
enum UseArchivedInfo : int32_t {};
enum OCSPUseURLIn : int32_t {};
enum UseRegisteredProviders : int32_t {};
enum RoamingIDUseRegisteredProviders : int32_t {};
enum TimeStampHashAlgName : int32_t {};

#define TARV_ENUM_SETTING(Class, Enum)                                                         \
    class Class : public EnumSetting<Enum> {                                                   \
    public:                                                                                    \
        Class();                                                                               \
    };
TARV_ENUM_SETTING(ComponentsToEncryptEnumSetting, ComponentsToEncrypt)
TARV_ENUM_SETTING(PolicyCompatibilityEnumSetting, PolicyCompatibility)
TARV_ENUM_SETTING(PrintingPermissionsEnumSetting, PSPrintingAllowed)
TARV_ENUM_SETTING(ChangePermissionsEnumSetting, PSChangesAllowed)
TARV_ENUM_SETTING(AllowDocWarnEnumSetting, DocWarningReview)
TARV_ENUM_SETTING(ReqDocWarnEnumSetting, DocWarningReview)
TARV_ENUM_SETTING(RevCheckEnumSetting, ReqRevCheck)
TARV_ENUM_SETTING(CRLActionEnumSetting, ReqRevCheck)
TARV_ENUM_SETTING(TimeForValidationEnumSetting, TimeForValidation)
TARV_ENUM_SETTING(CertRevokeCheckingEnumSetting, ReqRevCheck)
TARV_ENUM_SETTING(UseArchivedInfoEnumSetting, UseArchivedInfo)
TARV_ENUM_SETTING(OCSPActionEnumSetting, ReqRevCheck)
TARV_ENUM_SETTING(OCSPUseURLInEnumSetting, OCSPUseURLIn)
TARV_ENUM_SETTING(UseRegisteredProvidersEnumSetting, UseRegisteredProviders)
TARV_ENUM_SETTING(UseRegProviderEnumSetting, RoamingIDUseRegisteredProviders)
TARV_ENUM_SETTING(TSRevCheckEnumSetting, ReqRevCheck)
TARV_ENUM_SETTING(TSHashEnumSetting, TimeStampHashAlgName)
#undef TARV_ENUM_SETTING

namespace settings {
// Calls visit.template operator()<Class>() with the enumeration class of a type id (7 to 24
// but 21); answers false for another id.
template <class Visit> bool WithEnumClass(uint32_t typeId, Visit&& visit) {
    switch (typeId) {
#define TARV_ENUM_CASE(Id, Class)                                                              \
    case Id:                                                                                   \
        visit.template operator()<Class>();                                                    \
        return true;
        TARV_ENUM_CASE(7, ComponentsToEncryptEnumSetting)
        TARV_ENUM_CASE(8, PolicyCompatibilityEnumSetting)
        TARV_ENUM_CASE(9, PrintingPermissionsEnumSetting)
        TARV_ENUM_CASE(10, ChangePermissionsEnumSetting)
        TARV_ENUM_CASE(11, AllowDocWarnEnumSetting)
        TARV_ENUM_CASE(12, ReqDocWarnEnumSetting)
        TARV_ENUM_CASE(13, RevCheckEnumSetting)
        TARV_ENUM_CASE(14, CRLActionEnumSetting)
        TARV_ENUM_CASE(15, TimeForValidationEnumSetting)
        TARV_ENUM_CASE(16, CertRevokeCheckingEnumSetting)
        TARV_ENUM_CASE(17, UseArchivedInfoEnumSetting)
        TARV_ENUM_CASE(18, OCSPActionEnumSetting)
        TARV_ENUM_CASE(19, OCSPUseURLInEnumSetting)
        TARV_ENUM_CASE(20, UseRegisteredProvidersEnumSetting)
        TARV_ENUM_CASE(22, UseRegProviderEnumSetting)
        TARV_ENUM_CASE(23, TSRevCheckEnumSetting)
        TARV_ENUM_CASE(24, TSHashEnumSetting)
#undef TARV_ENUM_CASE
    default:
        return false;
    }
}
} // namespace settings
