// The certificate list over certificates made by openssl: names and expiry as openssl prints
// them, the last row selected, the column widths from the item's width, an empty range, and
// one iterator clone per row.
#include "DialogTestSupport.h"
#include "NukListViews.h"

#include "HostTestDialogs.h"
#include "TestFiles.h"

#include <HxUtil/MemBlob.h>

#include <ctime>
#include <list>
#include <regex>

using namespace dlgtest;

namespace {

constexpr const char* kText = "dialog(name: 'Certificates') { mclv(item_id: 'mclv'); ok(); }";

std::string Fixture(const std::string& name) {
    return (std::filesystem::path(TARV_SOURCE_ROOT) / "dialogs/Tests/testdata" / "certlist" / name)
        .string();
}

HxCrypt::CCert Load(const std::string& name) {
    std::string pem = TestData("certlist/" + name);
    return HxCrypt::CCert(HxUtil::CMemBlob(pem.data(), static_cast<uint32_t>(pem.size())));
}

// What openssl prints of a certificate: the subject's and issuer's common names, and the end
// date in the host's date style ("yyyy-mm-dd HH:MM:ss +00:00" for UTC).
struct Printed {
    std::string subject, issuer, expiry;
};
Printed OpensslView(const std::string& name) {
    auto r = tarv::testing::Shell("openssl x509 -noout -subject -issuer -enddate -in '" +
                                  Fixture(name) + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    std::smatch m;
    Printed p;
    const std::regex subject("subject=.*CN = ([^,\n]+)"), issuer("issuer=.*CN = ([^,\n]+)"),
        end("notAfter=(.+) GMT");
    if (std::regex_search(r.out, m, subject)) p.subject = m[1];
    if (std::regex_search(r.out, m, issuer)) p.issuer = m[1];
    if (std::regex_search(r.out, m, end)) {
        std::tm tm{};
        strptime(m[1].str().c_str(), "%b %d %H:%M:%S %Y", &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +00:00", &tm);
        p.expiry = buf;
    }
    return p;
}

using CertIt = HxUtil::CSTLIterator<HxCrypt::CCert, std::list<HxCrypt::CCert>::iterator>;

struct CertList : CreatedDialogTest {
    CertList() : CreatedDialogTest(kText) {}
    void SetUp() override {
        CreatedDialogTest::SetUp();
        for (const char* n : {"cert1.pem", "cert2.pem", "cert3.pem"})
            certs.push_back(Load(n));
    }
    void SetWidth(int16_t width) {
        CNukItem item(Item("mclv"));
        TarvRtkRect r = item.getRect(true);
        r.right = static_cast<int16_t>(r.left + width);
        item.setRect(true, r);
    }
    std::list<HxCrypt::CCert> certs;
};

TEST_F(CertList, RowsShowWhatOpensslPrintsAndTheLastIsSelected) {
    CRtkCertMCLV list(Item("mclv"), CertIt(certs.begin()), CertIt(certs.end()));
    auto shown = tarv::host::ui::ListViewOf(Item("mclv"));
    std::vector<std::string> titles;
    for (auto& c : shown.columns)
        titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Issuer", "Expires"}));
    ASSERT_EQ(shown.rows.size(), 3u);
    const char* names[] = {"cert1.pem", "cert2.pem", "cert3.pem"};
    for (size_t i = 0; i < 3; ++i) {
        Printed p = OpensslView(names[i]);
        ASSERT_FALSE(p.subject.empty());
        EXPECT_EQ(shown.rows[i], (std::vector<std::string>{p.subject, p.issuer, p.expiry}))
            << names[i];
    }
    EXPECT_EQ(shown.selected, shown.rowIds[2]);
    EXPECT_EQ(list.rowCount(), 3u);
    // Each row keeps its own certificate.
    auto it = certs.begin();
    for (uint32_t row : shown.rowIds) {
        ASSERT_NE(list.certificateOf(row), nullptr);
        EXPECT_EQ(list.certificateOf(row)->getEncoded().Size(), it->getEncoded().Size());
        EXPECT_EQ(list.certificateOf(row), &*it++) << "the clone designates the same element";
    }
    EXPECT_EQ(list.certificateOf(999), nullptr);
}

TEST_F(CertList, ColumnsShareTheItemsWidthLessTwentyWithSixtyForANarrowItem) {
    const std::vector<std::pair<int16_t, int32_t>> cases = {{10, 20}, {50, 10}, {320, 100},
                                                            {20, 0},  {21, 0},  {23, 1}};
    for (auto& [width, column] : cases) {
        SetWidth(width);
        std::list<HxCrypt::CCert> none;
        CRtkCertMCLV list(Item("mclv"), CertIt(none.begin()), CertIt(none.end()));
        auto shown = tarv::host::ui::ListViewOf(Item("mclv"));
        ASSERT_GE(shown.columns.size(), 3u);
        for (size_t i = 0; i < 3; ++i) // a list's columns go in at positions 0 to 2
            EXPECT_EQ(shown.columns[i].width, column) << width;
    }
}

TEST_F(CertList, AnEmptyRangeAddsNoRowAndSelectsNone) {
    CRtkCertMCLV list(Item("mclv"), CertIt(certs.begin()), CertIt(certs.begin()));
    auto shown = tarv::host::ui::ListViewOf(Item("mclv"));
    EXPECT_TRUE(shown.rows.empty());
    EXPECT_EQ(shown.selected, 0u);
    // Row 0 goes to the host's select: no row is selected.
    EXPECT_EQ(tarv::host::Host::Get().CallsTo("Nuk Multi Column List View Suite", 19),
              std::vector<std::string>{"(ptr, 0x0)"});
    EXPECT_EQ(tarv::host::Host::Get().CallsTo("Nuk Multi Column List View Suite", 10).size(), 0u);
}

TEST_F(CertList, TheSameCertificateTwiceMakesTwoRowsWithTheirOwnClones) {
    CRtkCertMCLV list(Item("mclv"), CertIt(certs.begin()), CertIt(std::next(certs.begin())));
    CertIt again(certs.begin());
    uint32_t second = list.addCertificate(again);
    again.Next(); // the list's clone does not move
    auto shown = tarv::host::ui::ListViewOf(Item("mclv"));
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[0], shown.rows[1]);
    EXPECT_EQ(list.certificateOf(second), &certs.front());
    EXPECT_EQ(list.certificateOf(shown.rowIds[0]), &certs.front());
}

} // namespace
