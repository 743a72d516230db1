// The key order of hosted dictionary members, and copies of path names for owning lists.
#include "FileTestSupport.h"
#include "HostedValueMap.h"
#include "PathNameCopies.h"

#include <string>
#include <vector>

namespace {

class HostedKeys : public filetest::FileTest {
protected:
    // A key of kind 1 (8-bit text), or of kind 2 (UTF-16, its bytes FE FF first) with wide.
    static HostedValueKey Key(const std::string& text, bool wide = false) {
        miEStrHolder h;
        h.value = miEStrNew("", kEStrPDFDoc);
        if (wide) {
            // The bytes are high byte first: "3" becomes FE FF 00 33. The zero bytes are why the
            // length is passed explicitly.
            std::string bytes = "\xFE\xFF";
            for (char c : text)
                bytes += std::string(1, '\0') + c;
            miEStrSetBytes(h.value, bytes.data(), kEStrUTF16, static_cast<int32_t>(bytes.size()));
        } else {
            miEStrSetBytes(h.value, text.data(), kEStrPDFDoc, static_cast<int32_t>(text.size()));
        }
        return HostedValueKey(h.value);
    }
    // The map's keys in iteration order: "<none>", texts, and "w:" before wide ones.
    static std::vector<std::string> Order(const HostedValueMap<int>& map) {
        std::vector<std::string> out;
        for (const auto& [key, value] : map) {
            // A key without a string has no buffer to read, so it is handled before the calls
            // below.
            if (!key.Get()) {
                out.push_back("<none>");
                continue;
            }
            std::string bytes(miEStrGetBuffer(key.Get()), miEStrGetLength(key.Get()));
            if (miEStrGetEncoding(key.Get()) == kEStrUTF16) {
                std::string narrow;
                // Index 3 is the low byte of the first character, after the two mark bytes and a
                // zero high byte; each step of 2 reaches the next low byte. This suits only the
                // characters Key makes, whose high byte is zero.
                for (size_t i = 3; i < bytes.size(); i += 2)
                    narrow += bytes[i];
                bytes = "w:" + narrow;
            }
            out.push_back(bytes);
        }
        return out;
    }
};

TEST_F(HostedKeys, EdgeTable) {
    // Each case catches a simpler comparison. Text order would put "10" before "9"; 4294967296 cut
    // to 32 bits would equal 0; the 20-digit and 21-digit numbers don't fit in 64 bits, yet must
    // still sort by value. A sign, a point or a blank makes a key plain text.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> keys; // text, wide
        std::vector<std::string> order;
    } cases[] = {
        {"numerals by value, then text",
         {{"10", 0}, {"9", 0}, {"a", 0}, {"2", 0}},
         {"2", "9", "10", "a"}},
        {"7 and 007 are one entry", {{"7", 0}, {"007", 0}}, {"7"}},
        {"beyond 32 bits stays apart from 0", {{"4294967296", 0}, {"0", 0}}, {"0", "4294967296"}},
        {"numbers past 64 bits by their digits",
         {{"100000000000000000000", 0}, {"99999999999999999999", 0}, {"00", 0}},
         {"00", "99999999999999999999", "100000000000000000000"}},
        {"not numerals: after every numeral, in text order",
         {{"-1", 0}, {"1.0", 0}, {" 1", 0}, {"", 0}, {"5", 0}},
         {"5", "", " 1", "-1", "1.0"}},
        {"wide digits come after every 8-bit key",
         {{"3", 1}, {"z", 0}, {"4", 0}},
         {"4", "z", "w:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostedValueMap<int> map;
        int n = 0;
        // Emplacing an equal key changes nothing, so the first spelling stays: "7" then "007"
        // leaves one entry, "7".
        for (const auto& [text, wide] : c.keys)
            map.emplace(Key(text, wide), n++);
        EXPECT_EQ(Order(map), c.order);
    }
}

TEST_F(HostedKeys, LookupsFollowTheOrderAndNoKeyComesFirst) {
    HostedValueMap<int> map;
    map.emplace(Key("7"), 7);
    map.emplace(Key("0"), 0);
    // A key that holds no string at all, unlike the empty text in the table above, which sorts
    // after the numerals.
    map.emplace(HostedValueKey(), -1);
    // Found by value, although the stored spelling is "7".
    auto found = map.find(Key("007"));
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->second, 7);
    EXPECT_EQ(Order(map), (std::vector<std::string>{"<none>", "0", "7"}));
    // The entry's key is its own copy.
    HostedValueKey copy = map.begin()->first;
    // Copying a key without a string must give another such key, not an empty string.
    EXPECT_EQ(copy.Get(), nullptr);
    HostedValueKey again = std::next(map.begin())->first;
    // Different pointers show that copying a key duplicates the host string instead of sharing it.
    EXPECT_NE(again.Get(), std::next(map.begin())->first.Get());
}

class PathCopies : public filetest::FileTest {};

TEST_F(PathCopies, AListOfThreeIsCopiedInOrderAndAnEmptyPathStaysEmpty) {
    HxUtil::CPtrList<CHxPathName> from;
    AppendPathNameCopy(from, PathOf("a.pdf"));
    AppendPathNameCopy(from, CHxPathName());
    // Inserted last but placed at the front, so the source order is first.pdf, a.pdf, empty.
    InsertPathNameCopy(from, from.RawBegin(), PathOf("first.pdf"));
    HxUtil::CPtrList<CHxPathName> to;
    CopyPathNames(from.begin(), from.end(), to);
    // Fatal on a wrong size, because the loop below advances source in step with the copy and
    // would run past its end if the copy were longer.
    ASSERT_EQ(to.size(), 3u);
    std::vector<std::string> names;
    auto source = from.begin();
    for (const CHxPathName* p : to) {
        EXPECT_TRUE(*p == **source);
        // The empty path is checked for equality alone; the pointer comparison is meant for
        // entries that name a file.
        if (!p->IsEmpty()) {
            EXPECT_NE(p->Path(), (*source)->Path()); // the host's own copy
        }
        names.push_back(p->IsEmpty() ? "<none>" : p->GetName());
        ++source;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first.pdf", "a.pdf", "<none>"}));
}

} // namespace
