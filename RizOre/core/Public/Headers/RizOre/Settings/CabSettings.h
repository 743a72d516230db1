// The host-preferences back end of the settings tree: every value is also a CabKey that knows
// its key and host value type, saves itself into and loads itself from its parent cabinet.
// CabSetting nodes hold sub-cabinets, CabPrefsSetting anchors hold a whole preference of the
// host's store.  An unset value is never written, and a node copies its sub-cabinet, writes
// into the copy and puts it back, so a save changes only the keys whose values are set.  Lists
// differ (CabArrays.h): a set changes a stored list in place, a numbered list is rewritten whole.
#pragma once
#include "RizOre/Settings/SaveContext.h"
#include "RizOre/Settings/SettingsEnums.h"
#include "RizOre/Settings/SettingsValue.h"

#include "CHxCab.h"

#include <cstdint>
#include <string>
#include <vector>

class CabKey {
public:
    CabKey(int16_t valueType, std::string key) : valueType(valueType), key(std::move(key)) {}
    virtual ~CabKey() = default;
    virtual void addChild(CabKey*) {}
    virtual int32_t keyQuery() const { return 0; }
    virtual void save(CHxCab& parent, const settings::SaveContext& context) = 0;
    virtual void load(CHxCab& parent) = 0;

    int16_t valueType;
    std::string key;
};

// The preference (section, key) as a cabinet the caller owns, or null when there is none.
TarvCab ReadPreference(const std::string& section, const std::string& key);
// Hands cab to the preference (section, key) in memory; null removes the preference.
void WritePreference(const std::string& section, const std::string& key, TarvCab cab);
// Reads the host's section again from disk (what other processes committed since it was
// read), this process's uncommitted writes kept over it.  Raises the host's error.
void RereadPreferences(const std::string& section);
// False when the value is unset; otherwise makes sure the holder holds a cabinet.
bool PrepareCabForValue(CHxCab& holder, const ISettingsValue& value);
// True when the holder's cabinet has the key with that host value type.
bool CabHasKeyOfType(const CHxCab& holder, const std::string& key, int16_t valueType);
// A copy of the sub-cabinet under key (an empty holder when there is none).
CHxCab CopySubCab(const CHxCab& parent, const std::string& key);
// Stores the holder's cabinet under key (the parent takes it; the holder is left empty).
void PutSubCab(CHxCab& parent, const std::string& key, CHxCab& sub);

// A scalar of the value base V stored with the host value type Type.
template <class V, int16_t Type> class CabScalarSetting : public V, public CabKey {
public:
    explicit CabScalarSetting(const std::string& key) : CabKey(Type, key) {}
    void save(CHxCab& parent, const settings::SaveContext&) override {
        if (PrepareCabForValue(parent, *this)) write(parent);
    }
    void load(CHxCab& parent) override {
        if (CabHasKeyOfType(parent, key, Type)) read(parent);
    }

protected:
    virtual void write(CHxCab& cab) = 0;
    virtual void read(const CHxCab& cab) = 0;
};

#define TARV_CAB_SCALAR(Name, Base, Type)                                                     \
    class Name : public CabScalarSetting<Base, Type> {                                         \
    public:                                                                                    \
        using CabScalarSetting::CabScalarSetting;                                              \
                                                                                               \
    protected:                                                                                 \
        void write(CHxCab& cab) override;                                                      \
        void read(const CHxCab& cab) override;                                                 \
    };
TARV_CAB_SCALAR(CabBoolSetting, BoolSetting, 0)
TARV_CAB_SCALAR(CabIntSetting, IntSetting, 1)
TARV_CAB_SCALAR(CabStringSetting, StringSetting, 4)
TARV_CAB_SCALAR(CabTextSetting, TextSetting, 5)
TARV_CAB_SCALAR(CabHxAtomSetting, HxAtomSetting, 2)
TARV_CAB_SCALAR(CabBinarySetting, BinarySetting, 6)
#undef TARV_CAB_SCALAR

// An enumeration kept as a host integer; a number outside the table is not read.
template <class X> class CabEnumSetting : public X, public CabKey {
public:
    explicit CabEnumSetting(const std::string& key) : CabKey(1, key) {}
    void save(CHxCab& parent, const settings::SaveContext&) override {
        if (PrepareCabForValue(parent, *this)) parent.PutInt(key.c_str(), this->getValue());
    }
    void load(CHxCab& parent) override {
        if (CabHasKeyOfType(parent, key, 1)) this->setKnownValue(parent.GetInt(key.c_str(), 0));
    }
};

// A sub-cabinet node: its children are stored inside the sub-cabinet under its key.
class CabSetting : public CabKey {
public:
    explicit CabSetting(const std::string& key) : CabKey(8, key) {}
    ~CabSetting() override;
    CabSetting(const CabSetting&) = delete;
    CabSetting& operator=(const CabSetting&) = delete;

    // Adds a child; a node of the same key and type takes the new node's children instead.
    void addChild(CabKey* child) override;
    virtual CabKey* findChild(const std::string& key, int16_t valueType) const;
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;

    std::vector<CabKey*> children;
    std::vector<CabKey*> owned;

protected:
    void saveChildren(CHxCab& cab, const settings::SaveContext& context);
    void loadChildren(CHxCab& cab);
};

// An anchor in the host's preference store: it ignores the parent and reads and writes the
// preference (section, key) itself.  A preference no child wrote into is left as it was.
class CabPrefsSetting : public CabSetting {
public:
    CabPrefsSetting(const std::string& section, const std::string& key)
        : CabSetting(key), section(section) {}
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;

    std::string section;
};

class SecurityPrefsSetting : public CabPrefsSetting {
public:
    explicit SecurityPrefsSetting(const std::string& key) : CabPrefsSetting("Security", key) {}
};
