// Policy permissions: the mask and the levels both ways, unset members, the two stored forms
// and the file's tokens.
#include "SectionTestSupport.h"

#include "RizOre/Settings/PermissionSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace settingstest;

class PermissionSettings : public SectionTest {};

TEST_F(PermissionSettings, MasksAndLevels) {
    // Printing needs 0x4, and 0x800 raises it from 32 to 64; 0x800 alone is no printing and is
    // lost on the way back, giving 0x1. 0x10 is copying and 0x200 the screen reader. The saved
    // mask has 0x1 set in each row, so 0x528 comes back as 0x529.
    const struct {
        uint32_t mask;
        int32_t changes, printing;
        bool copying, reader;
        uint32_t saved;
        const char* changesToken;
    } cases[] = {
        {0xF3C, 16, 64, true, true, 0xF3D, "5"},
        {0x5, 0, 32, false, false, 0x5, "0"},
        {0x128, 24, 0, false, false, 0x129, "4"},
        {0x528, 16, 0, false, false, 0x529, "5"},
        {0x800, 0, 0, false, false, 0x1, "0"},
        {0x120 | 0x10, 12, 0, true, false, 0x131, "3"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.mask);
        CabSecurityPolicyPermissions p("PDPerms", true);
        p.loadFromMask(c.mask);
        EXPECT_EQ(p.getChanges()->getValue(), c.changes);
        EXPECT_EQ(p.getPrinting()->getValue(), c.printing);
        EXPECT_EQ(p.getCopying()->getValue() != 0, c.copying);
        EXPECT_EQ(p.getScreenReader()->getValue() != 0, c.reader);
        EXPECT_EQ(p.toMask(), c.saved);
        EXPECT_EQ(p.getChanges()->token(), c.changesToken);
    }
    // 0x128 and 0x528 show one text, with different tokens in the file.
    CabSecurityPolicyPermissions a("PDPerms", true), b("PDPerms", true);
    a.loadFromMask(0x128);
    b.loadFromMask(0x528);
    EXPECT_EQ(U8(a.getChanges()->toText()), U8(b.getChanges()->toText()));
}

TEST_F(PermissionSettings, UnsetMembersCountAsFalseOrNone) {
    // 0x805 is high printing (0x800 and 0x4) with the constant 0x1; copying (0x10) and the reader
    // (0x200) bring it to 0xA15.
    const struct {
        int32_t printing; // -1: unset
        bool copyAndReader;
        uint32_t mask;
    } cases[] = {{-1, false, 0x1}, {64, false, 0x805}, {64, true, 0xA15}};
    for (auto& c : cases) {
        CabSecurityPolicyPermissions p("PDPerms", true);
        // Skipped for -1, which leaves the member unset instead of set to 0.
        if (c.printing >= 0) p.getPrinting()->setValue(c.printing);
        if (c.copyAndReader) {
            p.getCopying()->setValue(1);
            p.getScreenReader()->setValue(1);
        }
        EXPECT_EQ(p.toMask(), c.mask) << c.printing;
    }
}

TEST_F(PermissionSettings, EachFormReadsOnlyItsOwnHostType) {
    // The integer and the structured form each save and load their own form.
    for (bool integer : {true, false}) {
        SCOPED_TRACE(integer ? "integer" : "structure");
        CabSecurityPolicyPermissions out(integer ? "PDPerms" : "permissions", integer);
        out.loadFromMask(0x535); // any change but extraction, low printing, copying
        CHxCab owner;
        out.save(owner, {});
        // The flag decides the host type: 1 for the integer form, 8 for the structure.
        EXPECT_EQ(owner.GetType(out.key.c_str()), integer ? 1 : 8);
        CabSecurityPolicyPermissions back(out.key, integer);
        back.load(owner);
        EXPECT_EQ(back.toMask(), out.toMask());
        // The other form's key loads nothing.
        CabSecurityPolicyPermissions other(out.key, !integer);
        // Same key and owner with the opposite flag: the type does not fit, so the members stay
        // unset.
        other.load(owner);
        EXPECT_FALSE(other.getChanges()->isSet());
    }
    // Each key holds a value of the wrong type: text where the integer is expected, an integer
    // where the structure is.
    CHxCab texts;
    texts.PutText("PDPerms", T("4").Text());
    texts.PutInt("permissions", 4);
    CabSecurityPolicyPermissions byText("PDPerms", true), byInt("permissions", false);
    byText.load(texts);
    byInt.load(texts);
    EXPECT_FALSE(byText.isSet());
    EXPECT_FALSE(byInt.isSet());
}

TEST_F(PermissionSettings, TheFileCarriesTokens) {
    XMLTag document("");
    XMLSecurityPolicyPermissions file("Permissions");
    document.addChild(&file);
    ASSERT_EQ(settings::ParseXMLText("<Permissions><EnableAccess>1</EnableAccess><EnableCopy>0"
                                     "</EnableCopy><AllowPrint>2</AllowPrint><AllowContent>5"
                                     "</AllowContent></Permissions>", document), 1);
    // The tag is a local that was added by address, so it is taken out of the document's list
    // before the two go out of scope.
    document.children.clear();
    EXPECT_EQ(file.getChanges()->getValue(), 16);
    EXPECT_EQ(file.getPrinting()->getValue(), 64);
    CabSecurityPolicyPermissions stored("PDPerms", true);
    stored.mergeFrom(file);
    // Token 5 gives 0x528, print token 2 gives 0x804, access 0x200, and 0x1 is constant: together
    // 0xF2D. Copying, 0x10, is missing because EnableCopy is 0.
    EXPECT_EQ(stored.toMask(), 0xF2Du); // all but copying
}

} // namespace
