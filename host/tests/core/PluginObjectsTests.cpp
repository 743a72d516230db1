// The host's count of the objects a caller owns: a text or cabinet made through an entry is its
// caller's, with the entry that made it and where it was called from, until it is destroyed or
// handed to the host (a text or cabinet put into a cabinet); a cabinet detached from another
// is its caller's again; objects the host makes for itself, outside every entry, and calls
// from code outside the folder asked about are not counted.
#include "CabTestHost.h"
#include "cab/Cabinets.h"
#include "core/PluginObjects.h"
#include "text/HostTexts.h"

#include <TarvCabHFT.h>
#include <TarvTextHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarv::host;

namespace {

// The folder of this test program: the calls below come from code loaded from it.
std::string OwnFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

class PluginObjects : public cabtest::CabHostTest {
protected:
    std::vector<std::string> Left(const std::string& folder = OwnFolder()) {
        std::vector<std::string> out;
        for (const LeftObject& o : plugin_objects::LeftBy(folder))
            out.push_back(std::string(o.kind) + " by " + std::string(o.maker.entry->table) + " entry " +
                          std::to_string(o.maker.entry->entry));
        std::sort(out.begin(), out.end());
        return out;
    }
    TarvText NewText() { return E<TarvHxText::NewProc>(TarvHxText::kNew)(); }
    void DestroyText(TarvText t) { E<TarvHxText::DestroyProc>(TarvHxText::kDestroy)(t); }
};

using Strings = std::vector<std::string>;

TEST_F(PluginObjects, WhatACallerMadeIsItsUntilFreedOrHandedOver) {
    const std::string text = "text by HxExtra entry " + std::to_string(TarvHxText::kNew);
    const std::string cab = "cabinet by HxExtra entry " + std::to_string(TarvCabEntry::kNew);
    EXPECT_EQ(Left(), Strings{});

    TarvText t = NewText();
    EXPECT_EQ(Left(), Strings{text});
    const std::string where = plugin_objects::Describe(plugin_objects::LeftBy(OwnFolder())[0].maker);
    EXPECT_EQ(where.rfind(text.substr(8) + " called from HostTests+0x", 0), 0u) << where;
    DestroyText(t);
    EXPECT_EQ(Left(), Strings{});

    // Handed to a cabinet: the cabinet is the caller's, what it holds is not.
    TarvCab outer = New(), inner = New();
    EXPECT_EQ(Left(), (Strings{cab, cab}));
    E<TarvCabEntry::PutTextProc>(TarvCabEntry::kPutText)(inner, "t", NewText());
    E<TarvCabEntry::PutCabProc>(TarvCabEntry::kPutCab)(outer, "inner", inner);
    EXPECT_EQ(Left(), Strings{cab});
    // A borrowed text stays the cabinet's.
    EXPECT_NE(E<TarvCabEntry::GetTextProc>(TarvCabEntry::kGetText)(inner, "t"), nullptr);
    EXPECT_EQ(Left(), Strings{cab});
    // Detached, the sub-cabinet is its caller's again, made by the entry that handed it over.
    TarvCab back = E<TarvCabEntry::DetachCabProc>(TarvCabEntry::kDetachCab)(outer, "inner");
    ASSERT_EQ(back, inner);
    const std::string detached = "cabinet by HxExtra entry " +
                                 std::to_string(TarvCabEntry::kDetachCab);
    EXPECT_EQ(Left(), (Strings{cab, detached}));
    Destroy(back);
    Destroy(outer);
    EXPECT_EQ(Left(), Strings{});
}

TEST_F(PluginObjects, TheHostsOwnObjectsAndOtherCodesCallsAreNotCounted) {
    TarvText own = text::NewText(u"the host's");
    cab::Cab* ownCab = cab::NewCab();
    EXPECT_EQ(Left(), Strings{});
    TarvText t = NewText();
    EXPECT_EQ(Left("/nonexistent/bundle"), Strings{});
    EXPECT_EQ(Left().size(), 1u);
    DestroyText(t);
    text::DestroyText(own);
    cab::DestroyCab(ownCab);
}

} // namespace
