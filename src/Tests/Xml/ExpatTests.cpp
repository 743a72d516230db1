// The expat table of the XML framework gives the same parse as calling the system's libexpat
// directly, and the framework's own additions behave.
#include "Expat.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// The expat functions a parse uses, taken from the table or from the library.
struct ExpatApi {
    XML_Parser (*parserCreateNS)(const XML_Char*, XML_Char);
    void (*parserFree)(XML_Parser);
    void (*setUserData)(XML_Parser, void*);
    void (*setElementHandler)(XML_Parser, XML_StartElementHandler, XML_EndElementHandler);
    void (*setCharacterDataHandler)(XML_Parser, XML_CharacterDataHandler);
    void (*setCommentHandler)(XML_Parser, XML_CommentHandler);
    void (*setProcessingInstructionHandler)(XML_Parser, XML_ProcessingInstructionHandler);
    void (*setCdataSectionHandler)(XML_Parser, XML_StartCdataSectionHandler,
                                   XML_EndCdataSectionHandler);
    void (*setNamespaceDeclHandler)(XML_Parser, XML_StartNamespaceDeclHandler,
                                    XML_EndNamespaceDeclHandler);
    void (*setXmlDeclHandler)(XML_Parser, XML_XmlDeclHandler);
    XML_Status (*parse)(XML_Parser, const char*, int, int);
    XML_Error (*getErrorCode)(XML_Parser);
    XML_Size (*getCurrentLineNumber)(XML_Parser);
    const XML_LChar* (*errorString)(XML_Error);
};

template <class F> void Take(F& f, void* p) {
    f = reinterpret_cast<F>(p);
}

ExpatApi FromTable(void* const* t) {
    using namespace Dwx8Expat;
    ExpatApi a{};
    Take(a.parserCreateNS, t[kParserCreateNS]);
    Take(a.parserFree, t[kParserFree]);
    Take(a.setUserData, t[kSetUserData]);
    Take(a.setElementHandler, t[kSetElementHandler]);
    Take(a.setCharacterDataHandler, t[kSetCharacterDataHandler]);
    Take(a.setCommentHandler, t[kSetCommentHandler]);
    Take(a.setProcessingInstructionHandler, t[kSetProcessingInstructionHandler]);
    Take(a.setCdataSectionHandler, t[kSetCdataSectionHandler]);
    Take(a.setNamespaceDeclHandler, t[kSetNamespaceDeclHandler]);
    Take(a.setXmlDeclHandler, t[kSetXmlDeclHandler]);
    Take(a.parse, t[kParse]);
    Take(a.getErrorCode, t[kGetErrorCode]);
    Take(a.getCurrentLineNumber, t[kGetCurrentLineNumber]);
    Take(a.errorString, t[kErrorString]);
    return a;
}

ExpatApi FromLibrary(void* lib) {
    ExpatApi a{};
    auto sym = [&](const char* n) { return dlsym(lib, n); };
    Take(a.parserCreateNS, sym("XML_ParserCreateNS"));
    Take(a.parserFree, sym("XML_ParserFree"));
    Take(a.setUserData, sym("XML_SetUserData"));
    Take(a.setElementHandler, sym("XML_SetElementHandler"));
    Take(a.setCharacterDataHandler, sym("XML_SetCharacterDataHandler"));
    Take(a.setCommentHandler, sym("XML_SetCommentHandler"));
    Take(a.setProcessingInstructionHandler, sym("XML_SetProcessingInstructionHandler"));
    Take(a.setCdataSectionHandler, sym("XML_SetCdataSectionHandler"));
    Take(a.setNamespaceDeclHandler, sym("XML_SetNamespaceDeclHandler"));
    Take(a.setXmlDeclHandler, sym("XML_SetXmlDeclHandler"));
    Take(a.parse, sym("XML_Parse"));
    Take(a.getErrorCode, sym("XML_GetErrorCode"));
    Take(a.getCurrentLineNumber, sym("XML_GetCurrentLineNumber"));
    Take(a.errorString, sym("XML_ErrorString"));
    return a;
}

using Events = std::vector<std::string>;

Events& Of(void* data) {
    return *static_cast<Events*>(data);
}
std::string Str(const XML_Char* s) {
    return s ? s : "(null)";
}

void Start(void* d, const XML_Char* name, const XML_Char** atts) {
    std::string e = "start " + Str(name);
    for (; *atts; atts += 2)
        e += " " + Str(atts[0]) + "=" + Str(atts[1]);
    Of(d).push_back(e);
}
void End(void* d, const XML_Char* name) {
    Of(d).push_back("end " + Str(name));
}
void Text(void* d, const XML_Char* s, int len) {
    Events& ev = Of(d);
    if (!ev.empty() && ev.back().rfind("text ", 0) == 0)
        ev.back().append(s, static_cast<size_t>(len)); // adjacent chunks are one text
    else
        ev.push_back("text " + std::string(s, static_cast<size_t>(len)));
}
void Comment(void* d, const XML_Char* s) {
    Of(d).push_back("comment " + Str(s));
}
void PI(void* d, const XML_Char* target, const XML_Char* data) {
    Of(d).push_back("pi " + Str(target) + " " + Str(data));
}
void CdataStart(void* d) {
    Of(d).push_back("cdata");
}
void CdataEnd(void* d) {
    Of(d).push_back("/cdata");
}
void NsStart(void* d, const XML_Char* prefix, const XML_Char* uri) {
    Of(d).push_back("ns " + Str(prefix) + " " + Str(uri));
}
void NsEnd(void* d, const XML_Char* prefix) {
    Of(d).push_back("/ns " + Str(prefix));
}
void Decl(void* d, const XML_Char* version, const XML_Char* encoding, int standalone) {
    Of(d).push_back("decl " + Str(version) + " " + Str(encoding) + " " +
                    std::to_string(standalone));
}

// Parses the document in pieces of the given size; the events, then the outcome.
Events Parse(const ExpatApi& a, const std::string& doc, size_t piece) {
    Events ev;
    XML_Parser p = a.parserCreateNS(nullptr, '|');
    a.setUserData(p, &ev);
    a.setElementHandler(p, &Start, &End);
    a.setCharacterDataHandler(p, &Text);
    a.setCommentHandler(p, &Comment);
    a.setProcessingInstructionHandler(p, &PI);
    a.setCdataSectionHandler(p, &CdataStart, &CdataEnd);
    a.setNamespaceDeclHandler(p, &NsStart, &NsEnd);
    a.setXmlDeclHandler(p, &Decl);
    XML_Status status = XML_STATUS_OK;
    for (size_t at = 0; at <= doc.size() && status == XML_STATUS_OK; at += piece) {
        size_t n = std::min(piece, doc.size() - at);
        bool last = at + piece > doc.size();
        status = a.parse(p, doc.data() + at, static_cast<int>(n), last);
        if (last) break;
    }
    if (status != XML_STATUS_OK) {
        ev.push_back("error " + std::to_string(a.getErrorCode(p)) + " line " +
                     std::to_string(a.getCurrentLineNumber(p)) + ": " +
                     a.errorString(a.getErrorCode(p)));
    }
    a.parserFree(p);
    return ev;
}

class ExpatTable : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        ASSERT_TRUE(FybInitialize(FybGetGetProcAddress()));
        ASSERT_NE(LoadDwxExpat(FybGetGetProcAddress()), 0);
        lib = dlopen("libexpat.so.1", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
    }
    void TearDown() override {
        DwxExpatShutdown();
        FybTerminate();
        if (lib) dlclose(lib);
    }
    void* lib = nullptr;
};

TEST_F(ExpatTable, ParsesLikeTheLibraryItself) {
    const std::string docs[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<SecuritySettings xmlns=\"urn:x\" xmlns:p=\"urn:p\" version=\"1\">\n"
        "  <!-- servers -->\n  <p:Server name=\"ts &amp; co\" "
        "url='http://127.0.0.1/'>\xC3\xA9t\xC3\xA9</p:Server>\n"
        "  <?keep this?><Data><![CDATA[<not an element>]]></Data>\n  "
        "<Empty/>&#x263A;\n</SecuritySettings>\n",
        "<a><b>one</b><b>two</a>",       // mismatched tag
        "<a x=\"1\" x=\"2\"/>",          // duplicate attribute
        "<a>\n\n<b>&undefined;</b></a>", // undefined entity on line 3
    };
    void* const* table = Dwx8Expat::GetExpatProcs();
    ASSERT_NE(table, nullptr);
    ExpatApi viaTable = FromTable(table), direct = FromLibrary(lib);
    ASSERT_NE(direct.parse, nullptr);
    for (const std::string& doc : docs)
        for (size_t piece : {doc.size() + 1, size_t(7), size_t(1)}) {
            SCOPED_TRACE(doc.substr(0, 20) + " in pieces of " + std::to_string(piece));
            Events a = Parse(viaTable, doc, piece), b = Parse(direct, doc, piece);
            EXPECT_FALSE(a.empty());
            EXPECT_EQ(a, b);
        }
    Events first = Parse(viaTable, docs[0], docs[0].size() + 1);
    EXPECT_EQ(first[0], "decl 1.0 UTF-8 1");
    EXPECT_EQ(first[3], "start urn:x|SecuritySettings version=1");
}

TEST_F(ExpatTable, TheFrameworksOwnAdditions) {
    XML_Parser p = Dwx8Expat::ParserCreate(nullptr);
    ASSERT_NE(p, nullptr);
    static int seen = 0;
    Dwx8Expat::SetUserData(p, &seen);
    EXPECT_EQ(Dwx8Expat::GetUserData(p), &seen);
    // A handler's own error stops the parse and is the extended error code.
    Dwx8Expat::SetElementHandler(
        p, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(data); },
        nullptr);
    std::string doc = "<a><b/></a>";
    EXPECT_EQ(Dwx8Expat::Parse(p, doc.data(), static_cast<int>(doc.size()), 1), XML_STATUS_OK);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(Dwx8Expat::GetExtendedErrorCode(p), XML_ERROR_NONE);
    Dwx8Expat::ParserFree(p);

    p = Dwx8Expat::ParserCreate(nullptr);
    Dwx8Expat::Call<Dwx8Expat::kUseParserAsHandlerArg, void>(p);
    Dwx8Expat::SetElementHandler(
        p,
        [](void* parser, const XML_Char*, const XML_Char**) {
            Dwx8Expat::SetUserHandlerError(static_cast<XML_Parser>(parser), 4242);
        },
        nullptr);
    EXPECT_EQ(Dwx8Expat::Parse(p, doc.data(), static_cast<int>(doc.size()), 1), XML_STATUS_ERROR);
    EXPECT_EQ(Dwx8Expat::GetExtendedErrorCode(p), 4242);
    Dwx8Expat::ParserFree(p);

    EXPECT_TRUE(Dwx8Expat::IsValidXMLName("p:Server-1.x"));
    EXPECT_FALSE(Dwx8Expat::IsValidXMLName("1abc"));
    EXPECT_FALSE(Dwx8Expat::IsValidXMLName("a b"));
}

} // namespace
