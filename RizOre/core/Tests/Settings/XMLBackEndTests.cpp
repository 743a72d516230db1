// The settings-file back end: a tree of every kind written, checked by independent parsers
// (xmllint, python3's minidom) and read back equal; the root's mask; and the export form.
#include "SettingsTestSupport.h"
#include "TestSection.h"

#include "RizOre/Settings/SettingsStore.h"
#include "RizOre/Settings/XMLSettings.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "SecretForms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace settingstest;

// Gives null both for a missing name and for a value of another class. Most callers use the result
// unchecked, so a name here must match a row of the test section exactly.
template <class V> V* M(IContainerSetting& c, const std::string& name) {
    return dynamic_cast<V*>(c.getMember(name));
}

// The exit status of a shell command.
int Shell(const std::string& command) {
    // std::system returns a wait status, not the exit code; the macro extracts the code, which is
    // 0 when the command succeeded.
    return WEXITSTATUS(std::system(command.c_str()));
}


// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before a shell command opens the returned path.
std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Each text holds something an XML writer or parser could change: markup characters, a bare
// carriage return that parsers turn into a line feed unless it is escaped, outer blanks, and UTF-8
// sequences of two, three and four bytes. Fill and the Python check use fixed positions, so the
// order matters.
const char* const kTexts[] = {"&<>\"", "cr\rhere", "lf\nhere", "tab\there",
                              "  leading and trailing  ", "non-ASCII \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"};

class XMLBackEnd : public SettingsTest {
protected:
    // Every member set from the table of values, but "Enum8", which stays unset.
    void Fill(IContainerSetting& s) {
        M<BoolSetting>(s, "Bool")->setValue(1);
        M<IntSetting>(s, "Int")->setValue(INT32_MIN);
        M<IntSetting>(s, "IntMax")->setValue(INT32_MAX);
        M<StringSetting>(s, "String")->setValue(std::string("\xFE\xFF\x00W\x00\xE9", 6));
        M<TextSetting>(s, "Text")->setValue(T(kTexts[5]));
        M<HxAtomSetting>(s, "Atom")->setValue(HostAtom("Orvane.RizOre"));
        const uint8_t three[] = {0, 0xFF, 0x10};
        M<BinarySetting>(s, "Binary")->setValue(HxUtil::CMemBlob(three, 3));
        auto* strings = M<IArraySetting>(s, "Strings");
        // The four encodings a byte string may hold: plain ASCII, a lone E9 byte that isn't valid
        // UTF-8, 16-bit text after the FE FF mark, and UTF-8. Each has to come back in its own
        // form.
        for (const std::string& v : {std::string("plain"), std::string("caf\xE9"),
                                     std::string("\xFE\xFF\x00h\x00i", 6),
                                     std::string("\xE2\x82\xAC utf-8")})
            static_cast<StringSetting*>(strings->appendNew())->setValue(v);
        auto* texts = M<IArraySetting>(s, "Texts");
        for (const char* t : kTexts)
            static_cast<TextSetting*>(texts->appendNew())->setValue(T(t));
        auto* binaries = M<IArraySetting>(s, "Binaries");
        HxUtil::CMemBlob mib;
        mib.ResizeFill(1 << 20, 0);
        // A nonzero byte is placed every 4093 bytes. That step is not a multiple of 3 or of a
        // power of two, so the bytes fall on changing places within Base64 groups and buffer
        // blocks; at 4093 the value is 28651 mod 256, which is 235.
        for (uint32_t i = 0; i < mib.Size(); i += 4093)
            mib[i] = static_cast<uint8_t>(i * 7);
        static_cast<BinarySetting*>(binaries->appendNew())->setValue(mib);
        static_cast<BinarySetting*>(binaries->appendNew())->setValue(HxUtil::CMemBlob(three, 3));
        static_cast<BinarySetting*>(binaries->appendNew())->setValue(HxUtil::CMemBlob());
        for (uint32_t id = 7; id <= 24; ++id) {
            // Id 21 has no class and no member in the test section; id 8 is left out so that the
            // document can be checked for the absence of an unset leaf.
            if (id == 21 || id == 8) continue;
            ISettingsValue* v = s.getMember("Enum" + std::to_string(id));
            ASSERT_NE(v, nullptr) << id;
            // The table's largest value (for the change permissions 24, written "4").
            settings::WithEnumClass(id, [&]<class E>() {
                auto* e = dynamic_cast<E*>(v);
                ASSERT_NE(e, nullptr) << id;
                e->setValue(e->valueTable().rbegin()->first);
            });
        }
        auto* credential = M<ILockboxIDSetting>(s, "Credential");
        credential->getUser()->setValue(T("user \xC3\xA9"));
        const std::string pw = "s3cret-pass";
        settings::SetPlainPassword(*credential, HxCrypt::CSecData(pw.data(), pw.size()));
    }
    // Walks the members of a, so anything that only b holds goes unnoticed, and each value in a
    // must exist. Lists are compared item by item and containers by recursion; the rest goes to
    // ExpectSameValue.
    static void ExpectEqual(IContainerSetting& a, IContainerSetting& b) {
        for (auto& [name, m] : a.members) {
            ISettingsValue* x = m.value;
            ISettingsValue* y = b.getMember(name);
            ASSERT_NE(y, nullptr) << name;
            EXPECT_EQ(x->isSet(), y->isSet()) << name;
            if (auto* arr = dynamic_cast<IArraySetting*>(x)) {
                auto* other = dynamic_cast<IArraySetting*>(y);
                ASSERT_EQ(arr->count(), other->count()) << name;
                for (size_t i = 0; i < arr->count(); ++i)
                    ExpectSameValue(*arr->at(i), *other->at(i), name + "/" + std::to_string(i));
            } else if (auto* c = dynamic_cast<IContainerSetting*>(x)) {
                ExpectEqual(*c, *dynamic_cast<IContainerSetting*>(y));
            } else {
                ExpectSameValue(*x, *y, name);
            }
        }
    }
    static void ExpectSameValue(ISettingsValue& x, ISettingsValue& y, const std::string& what) {
        EXPECT_EQ(U8(x.toText()), U8(y.toText())) << what;
        if (auto* b = dynamic_cast<BinarySetting*>(&x)) {
            // The text of a binary gives only its size, so the bytes are compared as well. The
            // size check comes first and keeps std::equal from reading past the end of q.
            const HxUtil::CMemBlob p = b->getValue(), q = dynamic_cast<BinarySetting&>(y).getValue();
            EXPECT_TRUE(p.Size() == q.Size() && std::equal(p.Data(), p.Data() + p.Size(), q.Data()))
                << what;
        }
        if (auto* t = dynamic_cast<TextSetting*>(&x)) {
            EXPECT_EQ(U8(t->getValue()), U8(dynamic_cast<TextSetting&>(y).getValue())) << what;
        }
    }
};

TEST_F(XMLBackEnd, EveryKindRoundTripsThroughIndependentParsers) {
    BasicContainerSetting<ITestSection> plain;
    Fill(plain);
    XMLTestSection out;
    // The plain tree is merged into the settings-file form and written from there; later the
    // parsed form is merged into a second plain tree, so both directions of the merge are covered.
    out.mergeFrom(plain);
    std::string doc;
    WriteXMLDocument(out, doc);
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(doc.find("<Enum8>"), std::string::npos); // an unset leaf leaves no element
    EXPECT_EQ(secretforms::FormIn(doc, "s3cret"), "");  // the password only protected
    const std::string path = WriteFile(root + "/settings.xml", doc);
    EXPECT_EQ(Shell("xmllint --noout " + path), 0);
    EXPECT_EQ(Shell("/usr/bin/python3 -c 'import sys, xml.dom.minidom; "
                  "xml.dom.minidom.parse(sys.argv[1])' " + path), 0);
    // minidom reads the texts as they were written.
    EXPECT_EQ(Shell("/usr/bin/python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                  "t = [i.firstChild.data for i in d.getElementsByTagName(\"Texts\")[0].childNodes]; "
                  "sys.exit(0 if t[1] == \"cr\\rhere\" and t[0] == \"&<>\\\"\" else 1)' " + path), 0);

    TestSectionFile back;
    ASSERT_EQ(settings::ParseXMLText(doc, back.document), 1);
    // The file holds "4" for this member, so getting 24 back shows that the reader maps the
    // written number to the enumeration's own value.
    EXPECT_EQ(dynamic_cast<EnumSetting<PSChangesAllowed>*>(back.section.getMember("Enum10"))->getValue(), 24);
    // An empty byte string is written as an empty element, which reads back as an item
    // without value; everything else comes back as it was.
    auto* read = dynamic_cast<IArraySetting*>(back.section.getMember("Binaries"));
    ASSERT_EQ(read->count(), 3u);
    EXPECT_FALSE(read->at(2)->isSet());
    EXPECT_NE(doc.find("<Item></Item></Binaries>"), std::string::npos);
    auto* written = dynamic_cast<IArraySetting*>(plain.getMember("Binaries"));
    // The empty third item is the one value known to change on the way, so it is taken off both
    // lists before the comparison. The list holds raw pointers: the element is deleted first and
    // then its slot removed.
    delete written->elements.back();
    written->elements.pop_back();
    delete read->elements.back();
    read->elements.pop_back();
    BasicContainerSetting<ITestSection> again;
    again.mergeFrom(back.section);
    ExpectEqual(plain, again);
}

TEST_F(XMLBackEnd, ARefusedValueGivesAnEmptyDocument) {
    BasicContainerSetting<ITestSection> plain;
    M<IntSetting>(plain, "Int")->setValue(1);
    // Byte 07 is a control character that XML 1.0 does not allow, not even as a character
    // reference, so the writer can't escape it.
    M<TextSetting>(plain, "Text")->setValue(T("bell\x07"));
    XMLTestSection out;
    out.mergeFrom(plain);
    // The string starts with content to show that a refusal clears it. The valid Int does not
    // survive either: one refused value costs the whole document.
    std::string doc = "x";
    WriteXMLDocument(out, doc);
    EXPECT_EQ(doc, "");
}

TEST_F(XMLBackEnd, ExportOfOneValueAndTheRootsMask) {
    BasicContainerSetting<ISecuritySettings> plain;
    plain.getOrvaneAutoUpdateSettings()->getCheck()->setValue(86400);
    XMLSecuritySettings file;
    file.mergeFrom(plain);
    std::string doc;
    WriteXMLDocument(file, doc);
    // Element names differ from member names: OrvaneAutoUpdateSettings and Check are written as
    // OrvaneAutoUpdate and CheckingTime. Unset sections leave no trace, and no blanks are put
    // between elements.
    EXPECT_EQ(doc, "<?xml version=\"1.0\"?>\n<SecuritySettings><OrvaneAutoUpdate><CheckingTime>86400"
                   "</CheckingTime></OrvaneAutoUpdate></SecuritySettings>");
    BasicContainerSetting<ISecuritySettings> nothing;
    XMLSecuritySettings empty;
    empty.mergeFrom(nothing);
    WriteXMLDocument(empty, doc);
    // With nothing set, even the root element is missing and just the declaration remains; the
    // text from the previous write is replaced, not extended.
    EXPECT_EQ(doc, "<?xml version=\"1.0\"?>\n");

    // A section outside the mask has no object, so its getter gives null. The signature creation
    // section stays null even with the mask 255.
    EXPECT_EQ(XMLSecuritySettings(0x02).getArcotIDs(), nullptr);
    EXPECT_EQ(XMLSecuritySettings(255).getSignatureCreationWin(), nullptr);
    // Holds a known section that the mask 0x02 excludes, the section that has no object under any
    // mask tried here, and an unknown element.
    const std::string both =
        "<SecuritySettings><OrvaneAutoUpdate><LoadFromServer>1</LoadFromServer></OrvaneAutoUpdate>"
        "<SignaturePreferences><Windows><X>1</X></Windows></SignaturePreferences>"
        "<Unknown><Y>1</Y></Unknown></SecuritySettings>";
    XMLSecuritySettings masked(0x02);
    // Sections that are masked out or unknown are passed over and are no error: parsing succeeds,
    // yet nothing in the root is set.
    EXPECT_TRUE(settings::ParseSettingsXML(both, masked));
    EXPECT_FALSE(masked.isSet());
    XMLSecuritySettings all(255);
    EXPECT_TRUE(settings::ParseSettingsXML(both, all));
    // The same text with the mask 255 sets the update section, so it was the mask and not the text
    // that kept it out before.
    EXPECT_TRUE(all.getOrvaneAutoUpdateSettings()->getLoad()->isSet());
}

} // namespace
