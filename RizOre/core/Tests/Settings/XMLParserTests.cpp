// The XML writer and parser: empty elements vanish, escaping, refused values, namespaced and
// untrimmed texts, and outside input that is refused.
#include "SettingsTestSupport.h"
#include "TestSection.h"

#include "RizOre/Settings/XMLParser.h"
#include "RizOre/Settings/XMLSettings.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace settingstest;

// A parse target that records what reaches it.
struct Recorder : IXMLParseTag {
    std::string name;
    // Borrowed, not owned: a whole tree of recorders writes to the one vector of the test, so
    // events of different depths stand in the order in which the parser sent them.
    std::vector<std::string>* log;
    // Owns the recorders that findChild hands out as raw pointers. They stay alive as long as this
    // one, so a pointer the parser still holds for an open element remains valid.
    std::vector<std::unique_ptr<Recorder>> kids;
    std::vector<std::string> known;
    Recorder(std::string n, std::vector<std::string>* l, std::vector<std::string> k = {})
        : name(std::move(n)), log(l), known(std::move(k)) {}
    void onText(std::string_view t) override { log->push_back(name + " text [" + std::string(t) + "]"); }
    void onChildStart(const std::string& c) override { log->push_back(name + " start " + c); }
    void onChildEnd(const std::string& c) override { log->push_back(name + " end " + c); }
    // Only names in known get a target. For others the answer is nullptr, and the tests expect
    // nothing from below such an element in the log, while the parent still gets its start and
    // end.
    IXMLParseTag* findChild(const std::string& c) override {
        for (auto& k : known)
            if (k == c) {
                // Passing known on makes the same names acceptable at every depth. Each occurrence
                // of an element gets a recorder of its own, also when the name repeats.
                kids.push_back(std::make_unique<Recorder>(c, log, known));
                return kids.back().get();
            }
        return nullptr;
    }
};


class XMLWriter : public SettingsTest {};

// A start tag may only be written once something follows it: A and B opened and closed without a
// call in between give "". An attribute counts as content, and so does addCharacters with an empty
// string, which is why B is kept as <B></B> while its sibling E vanishes.
TEST_F(XMLWriter, ElementsWithoutContentVanish) {
    // In attributes tab, line feed and carriage return become character references, since a parser
    // would turn the bare characters into spaces. In text only the carriage return needs this, as
    // line-end handling would make it a line feed. The binary bytes 0, 1, 2 come out as the base64
    // text AAEC.
    struct Case {
        const char* what;
        std::function<void(IXMLWriter&)> calls;
        const char* body;
    } cases[] = {
        {"nested empty", [](IXMLWriter& w) { w.startElement(std::string("A")); w.startElement(std::string("B")); w.endElement(); w.endElement(); }, ""},
        {"attribute only", [](IXMLWriter& w) { w.startElement(std::string("A")); w.addAttribute(std::string("n"), std::string("1")); w.endElement(); }, "<A n=\"1\"/>"},
        {"text", [](IXMLWriter& w) { w.startElement(std::string("A")); w.addCharacters(std::string("v")); w.endElement(); }, "<A>v</A>"},
        {"empty child of a full element", [](IXMLWriter& w) { w.startElement(std::string("A")); w.startElement(std::string("E")); w.endElement(); w.startElement(std::string("B")); w.addCharacters(std::string("")); w.endElement(); w.endElement(); }, "<A><B></B></A>"},
        {"escaping", [](IXMLWriter& w) { w.startElement(std::string("A")); w.addAttribute(std::string("q"), std::string("\"<&>\r\n\t")); w.addCharacters(std::string("&<>\"\r\n\t")); w.endElement(); }, "<A q=\"&quot;&lt;&amp;&gt;&#13;&#10;&#9;\">&amp;&lt;&gt;\"&#13;\n\t</A>"},
        {"attribute after text is dropped", [](IXMLWriter& w) { w.startElement(std::string("A")); w.addCharacters(std::string("x")); w.addAttribute(std::string("n"), std::string("1")); w.endElement(); }, "<A>x</A>"},
        {"left open", [](IXMLWriter& w) { w.startElement(std::string("A")); w.startElement(std::string("B")); w.addCharacters(std::string("1")); }, "<A><B>1</B></A>"},
        {"comment", [](IXMLWriter& w) { w.startElement(std::string("A")); w.addComment(std::string("note")); w.endElement(); }, "<A><!-- note -->\n</A>"},
        {"binary attribute", [](IXMLWriter& w) { w.startElement(std::string("A")); const uint8_t b[] = {0, 1, 2}; w.addBinaryAttribute("b", HxUtil::CMemBlob(b, 3)); w.endElement(); }, "<A b=\"AAEC\"/>"},
    };
    for (const Case& c : cases) {
        // With 0 the document has no XML declaration, so body can be compared with the entire
        // output.
        std::unique_ptr<IXMLWriter> w(CreateXMLWriter(0));
        c.calls(*w);
        std::string out;
        // Asking for the document also closes what is still open: the "left open" case makes no
        // endElement call and yet gets </B></A>.
        const size_t n = w->getDocument(out);
        EXPECT_EQ(n, out.size());
        EXPECT_EQ(out, c.body) << c.what;
    }
    // With 1 the declaration is written even when no element follows: 21 characters and a line
    // feed make the 22.
    std::unique_ptr<IXMLWriter> declared(CreateXMLWriter(1));
    std::string out;
    EXPECT_EQ(declared->getDocument(out), 22u);
    EXPECT_EQ(out, "<?xml version=\"1.0\"?>\n");
}

// One refused value spoils the whole document, not just its own element: the declaration and the
// valid text written before it are gone too.
TEST_F(XMLWriter, ValuesXMLCannotCarryGiveAnEmptyDocument) {
    // The NUL case passes the length 5, because a string built from the bare literal would end at
    // "nul" and be perfectly legal.
    const std::function<void(IXMLWriter&)> refused[] = {
        [](IXMLWriter& w) { w.addCharacters(std::string("bell\x07")); },
        [](IXMLWriter& w) { w.addCharacters(std::string("nul\0x", 5)); },
        [](IXMLWriter& w) { w.startElement(std::string("B")); w.addAttribute(std::string("a"), std::string("\x1F")); },
        [](IXMLWriter& w) { w.addComment(std::string("a--b")); },
        [](IXMLWriter& w) { w.addCharacters(std::string("\xC3")); },           // cut-off sequence
        [](IXMLWriter& w) { w.addCharacters(std::string("\xED\xA0\x80")); },   // lone surrogate
        [](IXMLWriter& w) { w.addCharacters(std::string("\xEF\xBF\xBF")); },   // U+FFFF
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        std::unique_ptr<IXMLWriter> w(CreateXMLWriter(1));
        w->startElement(std::string("A"));
        w->addCharacters(std::string("fine"));
        refused[i](*w);
        // Filled beforehand, so that the empty result below shows that getDocument clears the
        // string when it refuses.
        std::string out = "x";
        EXPECT_EQ(w->getDocument(out), 0u) << i;
        EXPECT_EQ(out, "") << i;
    }
}

class XMLReader : public SettingsTest {};

// Text arrives once, just before the end of its element, and holds only what follows the last
// child: in <A>x<B/>y</A> the x is lost and y is logged after B has ended. Prefixes and namespaces
// are dropped from the names, so p:A finds A, and blanks around a text are kept.
TEST_F(XMLReader, DispatchAndTexts) {
    struct Case {
        const char* xml;
        std::vector<std::string> log;
    } cases[] = {
        {"<Unknown><A>1</A></Unknown>", {"root start Unknown", "root end Unknown"}},
        {"<A xmlns='urn:x'> 1 </A>", {"root start A", "A text [ 1 ]", "root end A"}},
        {"<p:A xmlns:p='urn:y'>v</p:A>", {"root start A", "A text [v]", "root end A"}},
        {"<A>x<B/>y</A>", {"root start A", "A start B", "A end B", "A text [y]", "root end A"}},
        {"<A>&amp;&#13;</A>", {"root start A", "A text [&\r]", "root end A"}},
        {"<A><Skip>t<A>deep</A></Skip>z</A>",
         {"root start A", "A start Skip", "A end Skip", "A text [z]", "root end A"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Recorder root("root", &log, {"A", "B"});
        // A document whose root element nobody knows is still read successfully; its content is
        // skipped, including the inner A that root would have accepted.
        EXPECT_EQ(settings::ParseXMLText(c.xml, root), 1) << c.xml;
        EXPECT_EQ(log, c.log) << c.xml;
    }
}

TEST_F(XMLReader, HostileInputIsRefused) {
    const std::string canary = "/tmp/settings-canary-never-read";
    std::string deep;
    // A is a name the recorder knows, so each level the parser enters asks for one more target.
    for (int i = 0; i < 100000; ++i)
        deep += "<A>";
    std::string wide = "<A>";
    // One character above the limit, in an element that is otherwise well formed, so the length
    // alone is the reason for the refusal.
    wide += std::string(CXMLParser::kMaxElementText + 1, 'x');
    wide += "</A>";
    std::string many = "<A>";
    // Each text stays 16 characters below the limit for one element, so the rule that refuses wide
    // does not apply here; only the five together are too much.
    for (size_t i = 0; i < 5; ++i)
        many += "<B>" + std::string(CXMLParser::kMaxElementText - 16, 'y') + "</B>";
    many += "</A>";
    // The document types come first: no text of theirs may reach a target.
    const size_t kDoctypes = 5;
    // The first kDoctypes entries must be the ones with a document type, because the loop tells
    // them apart by index. The entry with the entities a to d is one string spread over three
    // literals; each of its levels multiplies the text of the level before.
    const std::string cases[] = {
        "<!DOCTYPE A [<!ENTITY one \"1\">]><A>&one;</A>",
        "<!DOCTYPE A [<!ENTITY x SYSTEM \"file://" + canary + "\">]><A>&x;</A>",
        "<!DOCTYPE A [<!ENTITY % p SYSTEM \"file://" + canary + "\"> %p;]><A>1</A>",
        "<!DOCTYPE A [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<A>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</A>",
        "<!DOCTYPE A SYSTEM \"file://" + canary + "\"><A>1</A>",
        deep,
        "<A>\xC3\x28</A>",
        "<A>1</A><B>",
        "<A>1</A",
        "",
        wide,
        many,
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& xml = cases[i];
        std::vector<std::string> log;
        Recorder root("root", &log, {"A", "B"});
        // The message shows only the first 80 characters, as some inputs are hundreds of thousands
        // of characters long.
        EXPECT_EQ(settings::ParseXMLText(xml, root), 0) << xml.substr(0, 80);
        // The other inputs may log something before they are refused: in <A>1</A><B> the element A
        // is complete when the error is met. An answer of 0 therefore does not mean that the
        // target was left untouched.
        if (i < kDoctypes) {
            EXPECT_TRUE(log.empty()) << xml.substr(0, 80);
        }
    }
}

class XMLScalars : public SettingsTest {};

TEST_F(XMLScalars, ReadingRules) {
    // Numbers are read up to the first character that does not fit and are held at the limits of
    // int32_t, so 2147483648 gives INT32_MAX. The literal with the no-break space is split because
    // the 4 would otherwise be read as part of the hex escape.
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {{"86400", 86400},
                {"123456789012345678901234567890", INT32_MAX},
                {"-123456789012345678901234567890", INT32_MIN},
                {"-5", -5},
                {"12abc", 12},
                {"abc", 0},
                {" \t+7", 7},
                {"\v\f\r\n 3", 3},
                {"\xC2\xA0" "4", 0}, // a no-break space is no blank of atoi
                {"2147483648", INT32_MAX},
                {"-2147483648", INT32_MIN}};
    for (const IntCase& c : ints) {
        XMLIntSetting v("I");
        v.parseValue(c.text);
        // Even "abc" counts as set, with the value 0; a caller cannot tell it from a written 0.
        EXPECT_TRUE(v.isSet()) << c.text;
        EXPECT_EQ(v.getValue(), c.value) << c.text;
    }
    // Unlike the integers, a boolean takes exactly "1" or "0"; a leading zero or blank leaves the
    // setting unset.
    struct BoolCase {
        const char* text;
        bool sets;
        uint16_t value;
    } bools[] = {{"1", true, 1}, {"0", true, 0}, {"true", false, 0}, {"01", false, 0},
                 {" 1", false, 0}};
    for (const BoolCase& c : bools) {
        XMLBoolSetting v("B");
        v.parseValue(c.text);
        EXPECT_EQ(v.isSet(), c.sets) << c.text;
        if (c.sets) {
            EXPECT_EQ(v.getValue(), c.value) << c.text;
        }
    }
    // Texts that are not usable base64 leave the setting unset; a single "A" carries six bits,
    // less than one byte.
    for (const char* bad : {"====", "@@@", "A"}) {
        XMLBinarySetting v("X");
        v.parseValue(bad);
        EXPECT_FALSE(v.isSet()) << bad;
    }
    IntSetting owner;
    XMLAddRepDelTag action("ImportAction", &owner);
    // The numbers 1, 2 and 3 become the single bits 1, 2 and 4, so 3 is not stored as 3. Any other
    // text in the table gives 0.
    const std::pair<const char*, uint32_t> actions[] = {
        {"1", 1}, {"2", 2}, {"3", 4}, {"4", 0}, {"", 0}, {"x", 0}};
    for (auto& [text, state] : actions) {
        // 9 is none of the expected results, so a 0 afterwards must have been written by
        // parseValue and is no leftover.
        owner.state = 9;
        action.parseValue(text);
        EXPECT_EQ(owner.state, state) << text;
    }
}

// With an item name only direct children of that name count: the Policy inside Other is left out.
// With an empty item name every child element becomes an item, while loose text between them does
// not.
TEST_F(XMLScalars, ListsTakeTheirItemsOnly) {
    struct Case {
        const char* item;
        const char* xml;
        std::vector<std::string> values;
    } cases[] = {
        {"Policy", "<L><Policy>a</Policy><Other><Policy>no</Policy></Other><Policy>b</Policy></L>",
         {"a", "b"}},
        {"", "<L><X>a</X><Y>b</Y>text<Z/></L>", {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        XMLTag document("");
        XMLTypedArraySetting<XMLTextSetting, TextSetting> list("L", c.item);
        document.addChild(&list);
        EXPECT_EQ(settings::ParseXMLText(c.xml, document), 1);
        std::vector<std::string> got;
        for (ISettingsValue* e : list.elements)
            got.push_back(U8(static_cast<TextSetting*>(e)->getValue()));
        EXPECT_EQ(got, c.values) << c.xml;
        // The item from <Z/> exists in the list but is not set, although its value reads as "".
        // For the Policy case the second half is false, so the check says nothing there.
        EXPECT_FALSE(list.elements.back()->isSet() && std::string(c.item).empty()); // <Z/>
        // The list is declared after the document and so is destroyed first; clearing the children
        // leaves the document no pointer to it.
        document.children.clear();
    }
}

} // namespace
