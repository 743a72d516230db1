/*
 * Connects the scripted user interface to the test fixture and turns its results into short texts
 * that tests can compare. SetUp installs the dialogs and collects script failures in one string,
 * and TearDown unhooks both. A test sets a script, runs a dialog, then reads items from the
 * snapshots with State and States, or entries from the book with Describe.
 */
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "SubPluginsHooks.h"

#include <cctype>
#include <regex>

namespace trustedtest {

namespace ui = tarv::host::ui;
using trusted::Book;

void TrustedTest::SetUp() {
    DirectoryTest::SetUp();
    // The handler captures this fixture, so TearDown has to clear it before the object goes away.
    ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
    InstallTrustedIdentityDialogs(); // as the bundle does
}

void TrustedTest::TearDown() {
    InstallNzbImportDialogs(nullptr);
    SetTrustedIdentityManagerRunner(nullptr);
    ui::FailureHandler() = nullptr;
    DirectoryTest::TearDown();
}

void TrustedTest::Script(const std::string& text) {
    ui::SetScript(ui::ParseScript(text));
}

// Back counts from the latest snapshot, which is 0. Named items carry quotes in the picture,
// numbered ones such as OK's 1 do not. The name goes into the pattern as it is, so it must hold no
// regex characters.
std::string TrustedTest::State(const std::string& item, size_t back) {
    if (ui::Snapshots().size() <= back) return "no picture";
    const std::string& svg = ui::Snapshots()[ui::Snapshots().size() - 1 - back].svg;
    const bool number = !item.empty() && std::isdigit(static_cast<unsigned char>(item[0]));
    const std::string id = number ? item : "&apos;" + item + "&apos;";
    const std::regex tag("<g class=\"item\" data-id=\"" + id + "\"[^>]*>");
    std::smatch m;
    if (!std::regex_search(svg, m, tag)) return "gone";
    return m.str().find("data-disabled=\"1\"") == std::string::npos ? "on" : "off";
}

// Reads the latest snapshot and keeps the order asked for, as in "Plcy=off ufnm=off".
std::string TrustedTest::States(std::initializer_list<const char*> items) {
    std::string out;
    for (const char* i : items)
        out += (out.empty() ? "" : " ") + std::string(i) + "=" + State(i);
    return out;
}

std::string TrustedTest::Dumped(const std::string& name) const {
    return sigtest::ReadFile(Path(name));
}

namespace {
std::string Ids(const Book::IDList& ids) {
    std::string out;
    for (int32_t id : ids)
        out += (out.empty() ? "" : ",") + std::to_string(id);
    return "[" + out + "]";
}
} // namespace

// Takes its own hold and reads the entry afresh, so changes that were not committed do not show. A
// missing book or id gives none.
std::string TrustedTest::Describe(int32_t id) {
    trusted::BookHold hold;
    std::unique_ptr<Book::ABE> e = hold.book ? hold.book->GetEntry(id) : nullptr;
    if (!e) return "none";
    Book::IDList ids;
    switch (e->GetType()) {
    case Book::kCertificate: {
        Book::Certificate c(*e);
        std::vector<CHxText> oids;
        c.GetPolicyOIDs(oids);
        std::string p;
        for (const CHxText& o : oids)
            p += (p.empty() ? "" : ",") + ToUtf8(o);
        char trust[16];
        std::snprintf(trust, sizeof trust, "0x%x", static_cast<unsigned>(c.GetTrust()));
        return std::string("cert trust ") + trust + " contact " + std::to_string(c.GetContact()) +
               " policy " + p;
    }
    case Book::kContact: {
        Book::Contact c(*e);
        c.GetCerts(ids);
        return "contact " + ToUtf8(c.GetName()) + " mail " + ToUtf8(c.GetEMail()) +
               " info " + ToUtf8(c.GetContactInfo()) + " certs " + Ids(ids) +
               " encrypt " + std::to_string(c.GetEncrypt());
    }
    case Book::kGroup: {
        Book::Group g(*e);
        g.GetMembers(ids);
        return "group " + ToUtf8(g.GetName()) + " members " + Ids(ids);
    }
    }
    return "other";
}

} // namespace trustedtest
