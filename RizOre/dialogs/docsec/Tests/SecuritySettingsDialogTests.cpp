// The document security summary: the texts of its items for permission bytes, ciphers and key
// lengths, read from the dialog's dump.
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "DialogTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

using namespace dlgtest;
using ui::ItemRef;

namespace {

// Show runs the real dialog under a script that dumps its items to a file, then parses that file
// into a map. A hidden item has no key in the map, which is how the tests tell hidden from shown.
struct SecuritySettings : DialogTest {
    // Item ID -> text of the shown text items.
    std::map<std::string, std::string> Show(uint32_t perms, int32_t cipher, int32_t key,
                                            int32_t compared) {
        // The process ID in the name keeps test processes running at the same time from sharing a
        // file.
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("docsec-" + std::to_string(::getpid()) + ".txt"))
                .string();
        // Removes a leftover dump, so that a run that writes none yields an empty map and not the
        // texts of an earlier case.
        std::filesystem::remove(path);
        // Queued before the call below, because that call does not return until the script has
        // pressed the button.
        Script(ui::Script().Dialog("rtkSecuritySettings").Dump(path).Snapshot().Press(
            ItemRef::Id(1)));
        RunRtkSecuritySettingsDialog(perms, cipher, key, compared);
        std::map<std::string, std::string> items;
        std::istringstream lines(TestDataFile(path));
        for (std::string line; std::getline(lines, line);) {
            // "item" and its tab take 5 characters. In "item, tab, Acce, tab, Yes" the second tab
            // is at 9, so the key is the 4 characters from 5 and the text starts at 10.
            if (line.rfind("item\t", 0) != 0) continue;
            const size_t tab = line.find('\t', 5);
            items[line.substr(5, tab - 5)] = line.substr(tab + 1);
        }
        std::filesystem::remove(path);
        return items;
    }
    // A file that cannot be opened gives an empty string, not an error.
    static std::string TestDataFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Each case sets the permission byte, cipher and lengths together and checks all the texts that
// result.
TEST_F(SecuritySettings, SummariesCiphersAndKeyLengths) {
    const std::string note = "Viewers older than the chosen level may not open keys longer than ";
    struct Case {
        const char* what;
        uint32_t perms;
        int32_t cipher, key, compared;
        const char *acce, *exct, *chgd, *prtd, *algv; // null: hidden
        const char* note;                             // null: none
    };
    // The 0x100 in the second case checks that bits above the low 8 are ignored. Key lengths are
    // in bytes, so 5 and 32 are expected as 40 and 256 bits.
    const Case cases[] = {
        {"211 without a key", 211, 0, 0, 0, "Yes", "Yes", "Any except extracting pages",
         "High resolution", nullptr, nullptr},
        {"211 with AES-128", 0x100 | 211, 1, 16, 16, "Yes", "Yes",
         "Any except extracting pages", "High resolution", "128-bit AES", nullptr},
        {"nothing allowed, RC4 40", 0, 0, 5, 5, "No", "No", "None", "Not allowed",
         "40-bit RC4", nullptr},
        {"change level 24", 24 | 32 | 1, 1, 16, 16, "Yes", "No",
         "Any except inserting, deleting, rotating and extracting pages", "Low resolution",
         "128-bit AES", nullptr},
        {"AES-256", 8 | 2, 2, 32, 32, "No", "Yes", "Filling in form fields and signing",
         "Not allowed", "256-bit AES", nullptr},
        {"a key longer than compared", 12 | 64, 1, 16, 5, "No", "No",
         "Commenting, filling in form fields and signing", "High resolution", "128-bit AES",
         "40 bits."},
        {"an unknown cipher", 4, 7, 16, 16, "No", "No",
         "Inserting, deleting and rotating pages", "Not allowed", "128-bit Unknown", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto items = Show(c.perms, c.cipher, c.key, c.compared);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(items["Acce"], c.acce);
        EXPECT_EQ(items["Exct"], c.exct);
        EXPECT_EQ(items["Chgd"], c.chgd);
        EXPECT_EQ(items["Prtd"], c.prtd);
        if (c.algv) {
            // Indexing the map inserts a missing key, so the label's presence is checked with
            // count, which does not.
            EXPECT_EQ(items["Algv"], c.algv);
            EXPECT_EQ(items.count("Algl"), 1u);
        } else {
            EXPECT_EQ(items.count("Algv"), 0u);
            EXPECT_EQ(items.count("Algl"), 0u);
        }
        // The fixed beginning of the note is joined with the case's ending: the compared length of
        // 5 bytes gives "40 bits."
        if (c.note)
            EXPECT_EQ(items["Note"], note + c.note);
        else
            EXPECT_EQ(items.count("Note"), 0u) << items["Note"];
    }
}

} // namespace
