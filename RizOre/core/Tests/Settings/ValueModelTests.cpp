// The value model and the type registry: merging, member entries and the three factories.
#include "SettingsTestSupport.h"

#include "RizOre/Settings/CabSecuritySettings.h"
#include "RizOre/Settings/SettingsEnums.h"
#include "RizOre/Settings/SettingsRegistry.h"
#include "RizOre/Settings/SettingsSections.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace settingstest;

class ValueModel : public SettingsTest {};

TEST_F(ValueModel, UnsetNeverOverwritesAndOtherTypesAreSkipped) {
    // The target holds 1 and the unset source holds 0, so a merge that copied the value without
    // checking the state would show up as 0.
    BoolSetting target, unset;
    target.setValue(1);
    target.assignFrom(unset); // state 0 with value 0
    EXPECT_EQ(target.getValue(), 1);
    IntSetting number;
    number.setValue(7);
    BoolSetting other;
    other.assignFrom(number); // another type id
    EXPECT_FALSE(other.isSet());
    TextSetting text;
    text.setValue(T("x"));
    StringSetting bytes;
    // Text and byte string are separate type ids, so the value is skipped and not converted, even
    // though both hold characters.
    bytes.assignFrom(text);
    EXPECT_FALSE(bytes.isSet());
    // An import state is not copied into a scalar: the target is merely set.
    IntSetting imported;
    imported.setValue(3);
    imported.state = settings::kDelete;
    IntSetting copy;
    copy.assignFrom(imported);
    EXPECT_EQ(copy.state, settings::kSet);
    EXPECT_EQ(copy.getValue(), 3);
}

TEST_F(ValueModel, TextsOfScalars) {
    BinarySetting three;
    const uint8_t b[] = {1, 2, 3};
    three.setValue(HxUtil::CMemBlob(b, 3));
    // The text of a binary is its number of bytes, not its content, so comparing two binaries by
    // text alone says only that they are equally long.
    EXPECT_EQ(U8(three.toText()), "3");
    IntSetting minus;
    minus.setValue(-5);
    EXPECT_EQ(U8(minus.toText()), "-5");
    BoolSetting yes, no;
    // 2 is used to show that any nonzero value counts as yes, not just 1; the two words come from
    // the numbered texts 587 and 588.
    yes.setValue(2);
    no.setValue(0);
    EXPECT_EQ(U8(yes.toText()), U8(CHxText(uint16_t(587))));
    EXPECT_EQ(U8(no.toText()), U8(CHxText(uint16_t(588))));
    StringSetting wide;
    // The mark FE FF selects big-endian 16-bit units: 0041 is A and 00E9 becomes the UTF-8 bytes
    // C3 A9. The length 6 must be given, since the zero bytes would otherwise end the string
    // early.
    wide.setValue(std::string("\xFE\xFF\x00\x41\x00\xE9", 6));
    EXPECT_EQ(U8(wide.toText()), "A\xC3\xA9");
    StringSetting utf8;
    utf8.setValue("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(U8(utf8.toText()), "\xC3\xA9t\xC3\xA9");
}

TEST_F(ValueModel, ContainerMergeByMember) {
    BasicContainerSetting<IOrvaneAutoUpdateSettings> source, target;
    source.getCheck()->setValue(86400);
    target.getLoad()->setValue(1);
    // A target member without value is made by the generic factory first.
    delete target.members["Check"].value;
    // The pointer must be cleared after the delete, or the merge would work on a freed object;
    // null is also what tells it to make a new one.
    target.members["Check"].value = nullptr;
    // A source member without value leaves the target's member as it was.
    delete source.members["Load"].value;
    source.members["Load"].value = nullptr;
    // Check arrives as 86400 in a newly made object, while Load keeps 1 because the source has
    // nothing to offer for it.
    target.assignFrom(source);
    ASSERT_NE(target.getCheck(), nullptr);
    EXPECT_EQ(target.getCheck()->getValue(), 86400);
    EXPECT_EQ(target.getLoad()->getValue(), 1);
    // A container of another type id changes nothing, directly or through mergeFrom.
    BasicContainerSetting<ICustomAutoUpdateSettings> custom;
    custom.getURL()->setValue(T("u"));
    target.assignFrom(custom);
    target.mergeFrom(custom);
    EXPECT_FALSE(target.getURL()->isSet());
}

TEST_F(ValueModel, SourceMemberOfAnotherTypeIdIsIgnored) {
    BasicContainerSetting<IOrvaneAutoUpdateSettings> target;
    BasicContainerSetting<IOrvaneAutoUpdateSettings> source;
    delete source.members["URL"].value;
    auto* asString = new StringSetting();
    asString->setValue("http://x");
    // The whole entry is replaced, so that its recorded kind and type id (3 and 3) agree with the
    // byte string now behind it; the mismatch is then purely between source and target.
    source.members["URL"] = SettingMemberDesc{asString, 3, 3};
    target.assignFrom(source);
    EXPECT_FALSE(target.getURL()->isSet());
}

// A lookup is not read-only: an unknown name grows the member table by an entry with a null value,
// kind 0 and type id 0. Code that walks the members has to allow for null values.
TEST_F(ValueModel, GetMemberOfUnknownNameAddsAnEmptyEntry) {
    BasicContainerSetting<IKvtServerSettings> c;
    const size_t before = c.members.size();
    EXPECT_EQ(c.getMember("NoSuchKey"), nullptr);
    ASSERT_EQ(c.members.size(), before + 1);
    const SettingMemberDesc& e = c.members["NoSuchKey"];
    EXPECT_EQ(e.value, nullptr);
    EXPECT_EQ(e.kind, 0u);
    EXPECT_EQ(e.typeId, 0u);
}

// The state of lists and containers is kSet from construction, so it says nothing about content. A
// list with one unset element still counts as unset, and becomes set when that element gets a
// value.
TEST_F(ValueModel, ArraysAndContainersCountAsSetOnlyByContent) {
    TypedArraySetting<StringSetting> list;
    EXPECT_EQ(list.state, settings::kSet);
    EXPECT_FALSE(list.isSet());
    list.appendNew();
    EXPECT_FALSE(list.isSet());
    static_cast<StringSetting*>(list.at(0))->setValue("a");
    EXPECT_TRUE(list.isSet());
    BasicContainerSetting<ITrustedIdentity> identity;
    EXPECT_EQ(identity.state, settings::kSet);
    EXPECT_FALSE(identity.isSet());
}

TEST_F(ValueModel, ListAssignmentAppendsInOrder) {
    TypedArraySetting<TextSetting> a, b;
    for (const char* s : {"old1", "old2"})
        static_cast<TextSetting*>(a.appendNew())->setValue(T(s));
    for (const char* s : {"new1", "new2", "new3"})
        static_cast<TextSetting*>(b.appendNew())->setValue(T(s));
    // Assigning a list does not replace the old one: two elements plus three give five, old ones
    // first. Merging the same source twice would therefore double its items.
    a.assignFrom(b);
    ASSERT_EQ(a.count(), 5u);
    const char* want[] = {"old1", "old2", "new1", "new2", "new3"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(U8(static_cast<TextSetting*>(a.at(i))->getValue()), want[i]);
}

class Registry : public SettingsTest {};

TEST_F(Registry, SignatureCreationWinHasNoObjectInAnyRoot) {
    BasicContainerSetting<ISecuritySettings> plain;
    CabSecuritySettings cab;
    EXPECT_EQ(plain.getSignatureCreationWin(), nullptr);
    EXPECT_EQ(cab.getSignatureCreationWin(), nullptr);
    for (auto& [name, m] : plain.members)
        if (name != "SignatureCreationWin") {
            // Every other member of a plain root must have its object from construction, so
            // getters for those sections can be used without creating them first.
            EXPECT_NE(m.value, nullptr) << name;
        }
    ASSERT_NE(plain.getTrustedIdentities(), nullptr);
    EXPECT_EQ(plain.getTrustedIdentities()->count(), 0u);
    EXPECT_FALSE(plain.getTrustedIdentities()->isSet());
    EXPECT_EQ(plain.typeId(), 42u);
    EXPECT_EQ(plain.members.size(), 22u);
}

TEST_F(Registry, TypeIdsWithoutClassGiveNullEverywhere) {
    // These are the gaps between the known ids, the ids just outside the range, and 200, which the
    // test section uses for itself and which the factories don't know.
    for (uint32_t id : {0u, 21u, 37u, 50u, 59u, 68u, 71u, 200u}) {
        // The kind 9 is filled in to show that the type id alone decides. Each factory gets its
        // own descriptor, so that a value left by one can't be taken for the result of another.
        SettingMemberDesc g{nullptr, 9, id}, c{nullptr, 9, id}, x{nullptr, 9, id};
        EXPECT_EQ(createGenericSetting(g), nullptr) << id;
        EXPECT_EQ(g.value, nullptr);
        EXPECT_EQ(createCabSetting(c, "k"), nullptr) << id;
        EXPECT_EQ(c.value, nullptr);
        EXPECT_EQ(createXMLSetting(x, "E", ""), nullptr) << id;
        EXPECT_EQ(x.value, nullptr);
    }
}

TEST_F(Registry, GenericFactoryMakesEveryKindAndContainerTypeId) {
    // Kind of what each type id makes, and the container's own type id for 41 to 70.
    for (uint32_t id = 1; id <= 70; ++id) {
        SettingMemberDesc e{nullptr, 0, id};
        std::unique_ptr<ISettingsValue> v(createGenericSetting(e));
        const bool none = id == 21 || id == 37 || id == 50 || id == 59 || id == 68;
        if (none) {
            EXPECT_EQ(v, nullptr) << id;
            continue;
        }
        ASSERT_NE(v, nullptr) << id;
        EXPECT_EQ(v->kind(), settings::KindOfType(id)) << id;
        EXPECT_FALSE(v->isSet()) << id;
        // Enumerations and lists, ids 7 to 40, report type id 0; scalars up to 6 and the ids from
        // 41 on report their own.
        const uint32_t own = (id >= 41 || id <= 6) ? id : 0u;
        EXPECT_EQ(v->typeId(), own) << id;
    }
}

TEST_F(Registry, PlainContainersHoldTheirWholeSubtree) {
    BasicContainerSetting<ISignatureValidationGeneral> general;
    // The cast checks the concrete enumeration class and not just that some object exists; the
    // member is present but unset, so the container around it stays unset too.
    auto* time = dynamic_cast<TimeForValidationEnumSetting*>(general.getMember("TimeForValidation"));
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(time->isSet());
    EXPECT_FALSE(general.isSet());
    BasicContainerSetting<IPermissionsGroup> group;
    EXPECT_NE(dynamic_cast<TypedArraySetting<ISecurityPolicyRecipient>*>(group.getMember("Recipients")),
              nullptr);
    auto* perms = dynamic_cast<ISecurityPolicyPermissions*>(group.getMember("Perms"));
    ASSERT_NE(perms, nullptr);
    for (const char* m : {"ScreenReader", "Copying", "Printing", "Changes"}) {
        ASSERT_NE(perms->getMember(m), nullptr) << m;
        EXPECT_FALSE(perms->getMember(m)->isSet());
    }
    BasicContainerSetting<IDigitalIDsGeneral> ids;
    ASSERT_NE(ids.getDefSig(), nullptr);
    EXPECT_FALSE(ids.getDefSig()->isSet());
}

TEST_F(Registry, MergingACabRootIntoAGenericRootCreatesMissingSections) {
    CabSecuritySettings cab;
    cab.getOrvaneAutoUpdateSettings()->getCheck()->setValue(5);
    BasicContainerSetting<ISecuritySettings> plain;
    delete plain.members["OrvaneAutoUpdateSettings"].value;
    plain.members["OrvaneAutoUpdateSettings"].value = nullptr;
    // The two roots are different classes, yet the merge goes through and makes the removed
    // section again before copying into it, so Check arrives as 5.
    plain.mergeFrom(cab);
    ASSERT_NE(plain.getOrvaneAutoUpdateSettings(), nullptr);
    EXPECT_EQ(plain.getOrvaneAutoUpdateSettings()->getCheck()->getValue(), 5);
}

} // namespace
