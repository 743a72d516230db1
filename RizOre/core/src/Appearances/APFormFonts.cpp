// The form font table: the standard fonts, then the CJK fonts whose files the host installed
// under its "Resource/CIDFont" folder, in the order the host lists that folder.
#include "RizOre/Appearances/APData.h"
#include "RizOre/SigDict/SigErrors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "CHxPathName.h"
#include "FixedGeometry.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Builds and serves one process-wide list of form fonts, each linking a short resource name to a
// full font name, a script number, a title and a language. APFormFonts fills the list on first
// use: fixed rows first, then rows for the CJK files found in the host's folder, added by a
// callback during enumeration. Lookups such as GetFontFullName go through it and build it if
// needed. Pointers and references into the list are valid only until FreeAPFormFonts; a later
// request builds it anew.
const char* const kSource = "APFormFonts";

// language must have at least three characters, because Add copies exactly three.
struct Row {
    const char *full, *res;
    uint16_t script;
    const char* id;
    const char* language;
};

// The short names must stay unique across both tables, since GetFontFullName returns the first
// match.
const Row kStandardRows[] = {
    {"Courier", "Cour", 1, "IDS_FONT_COURIER", "ENU"},
    {"Courier-Oblique", "CoOb", 1, "IDS_FONT_COURIER_OBLIQUE", "ENU"},
    {"Courier-Bold", "CoBl", 1, "IDS_FONT_COURIER_BOLD", "ENU"},
    {"Courier-BoldOblique", "CoBO", 1, "IDS_FONT_COURIER_BOLD_OBLIQUE", "ENU"},
    {"Helvetica", "Helv", 1, "IDS_FONT_HELV", "ENU"},
    {"Helvetica-Oblique", "HeOb", 1, "IDS_FONT_HELV_OBLIQUE", "ENU"},
    {"Helvetica-Bold", "HeBl", 1, "IDS_FONT_HELV_BOLD", "ENU"},
    {"Helvetica-BoldOblique", "HeBO", 1, "IDS_FONT_HELV_BOLD_OBLIQUE", "ENU"},
    {"Times-Roman", "TiRo", 1, "IDS_FONT_TIMES_ROMAN", "ENU"},
    {"Times-Italic", "TiIt", 1, "IDS_FONT_TIMES_ITALIC", "ENU"},
    {"Times-Bold", "TiBo", 1, "IDS_FONT_TIMES_BOLD", "ENU"},
    {"Times-BoldItalic", "TiBI", 1, "IDS_FONT_TIMES_BOLD_ITALIC", "ENU"},
    {"Symbol", "Symb", 12, "IDS_FONT_SYMBOL", "ENU"},
    {"ZapfDingbats", "ZaDb", 12, "IDS_FONT_ZAPF_DINGBATS", "ENU"},
};

// The font files the host installs, each with the rows it brings.
struct CJKFile {
    const char* name;
    Row rows[2];
    // The number of rows in use. Where it is 1 the second row is empty, and Add must not see its
    // null strings.
    size_t count;
};
const CJKFile kCJKFiles[] = {
    {"CJKJapanese-Regular.otf",
     {{"HeiseiKakuGo-W5-UniJIS-UCS2-H", "KaGo", 2, "IDS_FONT_KANJI_GOTHIC", "JPN"},
      {"HeiseiMin-W3-UniJIS-UCS2-H", "KaMi", 2, "IDS_FONT_KANJI_MINCHO", "JPN"}},
     2},
    {"CJKTraditionalChinese-Regular.otf",
     {{"MHei-Medium-UniCNS-UCS2-H", "MHei", 3, "IDS_FONT_MHEI", "CHT"},
      {"MSung-Light-UniCNS-UCS2-H", "MSun", 3, "IDS_FONT_MSUNG", "CHT"}},
     2},
    {"CJKSimplifiedChinese-Regular.otf",
     {{"STSong-Light-UniGB-UCS2-H", "STSo", 4, "IDS_FONT_STSONG", "CHS"}, {}},
     1},
    {"CJKKorean-Regular.otf",
     {{"HYSMyeongJo-Medium-UniKS-UCS2-H", "HySm", 5, "IDS_FONT_HYSMYEONGJO", "KOR"},
      {"HYGoThic-Medium-UniKS-UCS2-H", "HyGo", 5, "IDS_FONT_HYGOTHIC", "KOR"}},
     2},
};

// Appends the row's record, made in host memory.
void Add(HostPtrList* table, const Row& r) {
    APFormFont f{HostAtom(r.full), HostAtom(r.res), r.script, static_cast<uint16_t>(SigIds(r.id)),
                 {}};
    // The rest of the field keeps the zeros it was initialised with.
    std::copy(r.language, r.language + 3, f.language);
    // Taken from the host's list allocator, because the same family of calls frees it when the
    // table is destroyed.
    auto* record = static_cast<APFormFont*>(HostPtrListNewElement(sizeof(APFormFont)));
    *record = f;
    try {
        HostPtrListInsert(table, record);
    } catch (...) {
        // The list does not hold the record yet, so destroying the list would not free it.
        HostPtrListFreeElement(record);
        throw;
    }
}

int32_t AddCJKRows(TarvFileSys fs, TarvPath item, const TarvItemProps* props, void* data) {
    // Entries without properties or with a type other than 0 are passed over.
    if (!props || props->type != 0) return 0;
    CHxPathName p;
    p.Set(item, fs);
    // The name must match exactly, including case; other files in the folder add nothing. The rows
    // go in as the folder is listed, so their order can differ from kCJKFiles.
    const std::string name = p.GetName();
    for (const CJKFile& file : kCJKFiles)
        if (name == file.name)
            for (size_t i = 0; i < file.count; ++i)
                Add(static_cast<HostPtrList*>(data), file.rows[i]);
    return 0;
}

// The host's "Resource/CIDFont" folder of its installation, or an empty path.
CHxPathName CIDFontFolder() {
    CHxPathName folder;
    // The empty path tells APFormFonts to skip the search, which leaves the standard fonts alone
    // in the table.
    if (folder.SetToStandardFolder(1, TarvStandardFolder::kRoot, false) != 0 || folder.IsEmpty())
        return CHxPathName();
    folder.AppendName("Resource");
    folder.AppendName("CIDFont");
    return folder.IsFolder() ? folder : CHxPathName();
}

// The process-wide table, null while it is not made.
HostPtrList*& Table() {
    static HostPtrList* table = nullptr;
    return table;
}

} // namespace

// Built once, on first use; its records and atoms belong to the running host, so the
// signature layer's shutdown frees the table.
const HostPtrList* APFormFonts() {
    HostPtrList*& table = Table();
    if (table) return table;
    // Filled under a local pointer and published only when complete. If a step throws, the partial
    // list is destroyed with its records, Table() stays null, and the next call tries again.
    HostPtrList* rows = HostPtrListNew(nullptr);
    try {
        for (const Row& r : kStandardRows)
            Add(rows, r);
        CHxPathName folder = CIDFontFolder();
        if (!folder.IsEmpty())
            HX_HOST_CALL(kSource, [&] {
                CHxFolderIterator it;
                it.Enumerate(folder.FileSys(), folder.Path(), &AddCJKRows, rows, false);
                return 0;
            }());
    } catch (...) {
        HostPtrListDestroyWithElements(rows);
        throw;
    }
    table = rows;
    return table;
}

const APFormFont& APFormFontAt(const HostPtrList* fonts, int16_t index) {
    // The index must be from 0 to one below HostPtrListCount, as the result is dereferenced
    // without a test.
    return *static_cast<const APFormFont*>(HostPtrListAt(fonts, index));
}

void FreeAPFormFonts() {
    HostPtrList*& table = Table();
    // Calling it again, or before the table was made, does nothing.
    if (!table) return;
    HostPtrListDestroyWithElements(table);
    // Reset so that APFormFonts does not hand out the freed list.
    table = nullptr;
}

TarvAtom GetFontFullName(TarvAtom resourceName) {
    const HostPtrList* fonts = APFormFonts();
    for (int16_t i = 0; i < HostPtrListCount(fonts); ++i)
        if (APFormFontAt(fonts, i).resourceName == resourceName)
            return APFormFontAt(fonts, i).fullName;
    // An unknown name is its own full name. A known one is translated: Helv gives the atom for
    // Helvetica.
    return resourceName;
}
