// The settings value model: every node of a settings tree is an ISettingsValue with a state
// word (0 not set, 1 set or add, 2 replace, 4 delete).  Scalars hold one value, arrays an
// owned list of elements, containers an owned map of named members.  Settings move from one
// tree into another only by assignFrom, which never lets an unset value overwrite.
#pragma once
#include "CHxText.h"

#include "HxUtil/MemBlob.h"
#include "HxUtil/SecretBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace settings {

enum Kind : uint32_t {
    kKindNone = 0,
    kKindBool = 1,
    kKindInt = 2,
    kKindString = 3,
    kKindText = 4,
    kKindAtom = 5,
    kKindBinary = 6,
    kKindEnum = 7,
    kKindArray = 8,
    kKindContainer = 9,
};

enum State : uint32_t { kUnset = 0, kSet = 1, kReplace = 2, kDelete = 4 };

// The kind a type id stands for (0 for an id outside 1 to 70).
uint32_t KindOfType(uint32_t typeId);

} // namespace settings

class ISettingsValue {
public:
    virtual ~ISettingsValue() = default;
    virtual bool isSet() const { return state != 0; }
    virtual void assignFrom(const ISettingsValue& source) { state = source.state; }
    virtual uint32_t kind() const { return 0; }
    virtual uint32_t typeId() const { return 0; }
    virtual CHxText toText() const = 0;
    virtual CHxText displayText() const { return toText(); }

    uint32_t state = settings::kUnset;
};

template <class T, uint32_t K> class ScalarSettingsValue : public ISettingsValue {
public:
    using ValueType = T;
    uint32_t kind() const override { return K; }
    uint32_t typeId() const override { return K; }
    virtual T getValue() const { return value; }
    virtual void setValue(const T& v) {
        value = v;
        state = settings::kSet;
    }
    // Same type id and a set source: its value, with the state 1.
    void assignFrom(const ISettingsValue& source) override {
        if (source.typeId() != typeId() || source.state == settings::kUnset) return;
        if (auto* s = dynamic_cast<const ScalarSettingsValue*>(&source)) setValue(s->getValue());
    }

protected:
    T value{};
};

class BoolSetting : public ScalarSettingsValue<uint16_t, settings::kKindBool> {
public:
    CHxText toText() const override;
};
class IntSetting : public ScalarSettingsValue<int32_t, settings::kKindInt> {
public:
    CHxText toText() const override;
};
// A byte string: a host string, 8-bit or UTF-16BE beginning FE FF, or UTF-8.
class StringSetting : public ScalarSettingsValue<std::string, settings::kKindString> {
public:
    CHxText toText() const override;
};
// A string setting that holds a secret (a password): its bytes live only in a buffer that is
// wiped whenever it lets go of them, it shows no text, and it merges only with its own kind.
class SecretStringSetting : public ISettingsValue {
public:
    uint32_t kind() const override { return settings::kKindString; }
    uint32_t typeId() const override { return settings::kKindString; }
    CHxText toText() const override { return CHxText(); }
    void assignFrom(const ISettingsValue& source) override;
    const HxUtil::SecretBytes& getSecret() const { return secret; }
    void setSecret(std::string_view bytes);
    // Wipes the bytes; the state stays.
    void wipe() { secret.Wipe(); }

protected:
    HxUtil::SecretBytes secret;
};
class TextSetting : public ScalarSettingsValue<CHxText, settings::kKindText> {
public:
    CHxText toText() const override { return value; }
};
class HxAtomSetting : public ScalarSettingsValue<uint16_t, settings::kKindAtom> {
public:
    HxAtomSetting() { value = 0xFFFF; }
    CHxText toText() const override;
};
class BinarySetting : public ScalarSettingsValue<HxUtil::CMemBlob, settings::kKindBinary> {
public:
    CHxText toText() const override;
};

// An ordered, owned list of elements; null entries are skipped everywhere.  It counts as set
// when any element is set, and starts with the state 1.
class IArraySetting : public ISettingsValue {
public:
    IArraySetting() { state = settings::kSet; }
    ~IArraySetting() override;
    IArraySetting(const IArraySetting&) = delete;
    IArraySetting& operator=(const IArraySetting&) = delete;

    bool isSet() const override;
    uint32_t kind() const override { return settings::kKindArray; }
    CHxText toText() const override { return CHxText(); }
    // A new, unset element of the array's element class, appended last.
    virtual ISettingsValue* appendNew() = 0;

    size_t count() const { return elements.size(); }
    ISettingsValue* at(size_t i) const { return elements[i]; }

    std::vector<ISettingsValue*> elements;
};

// A member entry: the value (may be null), its kind and type id.
struct SettingMemberDesc {
    ISettingsValue* value = nullptr;
    uint32_t kind = 0;
    uint32_t typeId = 0;
    // The member-level merge of source into target.
    static void assign(SettingMemberDesc& target, const SettingMemberDesc& source);
};

// Named members in byte-wise name order; the container owns their values.  It counts as set
// when any member is set, and starts with the state 1.
class IContainerSetting : public ISettingsValue {
public:
    IContainerSetting() { state = settings::kSet; }
    ~IContainerSetting() override;
    IContainerSetting(const IContainerSetting&) = delete;
    IContainerSetting& operator=(const IContainerSetting&) = delete;

    bool isSet() const override;
    void assignFrom(const ISettingsValue& source) override;
    uint32_t kind() const override { return settings::kKindContainer; }
    CHxText toText() const override { return CHxText(); }
    // The member's value; an unknown name adds an empty entry and answers null.
    virtual ISettingsValue* getMember(const std::string& name);
    // Merges the source's members of the same names into this container's.
    void mergeFrom(const IContainerSetting& source);
    // The member entry of a name, or null (nothing is added).
    const SettingMemberDesc* findMember(const std::string& name) const;

    std::map<std::string, SettingMemberDesc> members;

protected:
    void registerMember(const std::string& name, uint32_t kind, uint32_t typeId);
    template <class V> V* memberAs(const char* name) {
        return dynamic_cast<V*>(getMember(name));
    }
};

// The plain form of a container interface: every member made by the generic factory.
void CreateGenericMembers(IContainerSetting& container);
template <class I> class BasicContainerSetting : public I {
public:
    BasicContainerSetting() { CreateGenericMembers(*this); }
};

namespace settings {
// The plain element class of an array over T: T itself for scalars, the plain container for
// a container interface.
template <class T>
using PlainOf = std::conditional_t<std::is_base_of_v<IContainerSetting, T>,
                                   BasicContainerSetting<T>, T>;
} // namespace settings

// The plain list over the element type T.
template <class T> class TypedArraySetting : public IArraySetting {
public:
    // Appends a copy of every source element (this list's form), then copies the state.
    void assignFrom(const ISettingsValue& source) override {
        if (source.typeId() != typeId()) return;
        if (auto* a = dynamic_cast<const IArraySetting*>(&source)) {
            for (ISettingsValue* e : a->elements) {
                if (!e) continue;
                ISettingsValue* mine = appendNew();
                if (mine) mine->assignFrom(*e);
            }
        }
        state = source.state;
    }
    ISettingsValue* appendNew() override { return append(new settings::PlainOf<T>()); }

protected:
    template <class E> E* append(E* e) {
        elements.push_back(e);
        return e;
    }
};
