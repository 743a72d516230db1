// The form font table: the standard fonts, then the CJK fonts whose files the host installed
// under its "Resource/CIDFont" folder, in the order the host lists that folder.
#include "RizOre/Appearances/APData.h"
#include "RizOre/SigDict/SigErrors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "CHxPathName.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kSource = "APFormFonts";

struct Row {
    const char *full, *res;
    uint16_t script;
    const char* id;
    const char* language;
};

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

void Add(std::vector<APFormFont>& table, const Row& r) {
    APFormFont f{HostAtom(r.full), HostAtom(r.res), r.script, static_cast<uint16_t>(SigIds(r.id)),
                 {}};
    std::copy(r.language, r.language + 3, f.language);
    table.push_back(f);
}

int32_t AddCJKRows(TarvFileSys fs, TarvPath item, const TarvItemProps* props, void* data) {
    if (!props || props->type != 0) return 0;
    CHxPathName p;
    p.Set(item, fs);
    const std::string name = p.GetName();
    for (const CJKFile& file : kCJKFiles)
        if (name == file.name)
            for (size_t i = 0; i < file.count; ++i)
                Add(*static_cast<std::vector<APFormFont>*>(data), file.rows[i]);
    return 0;
}

// The host's "Resource/CIDFont" folder of its installation, or an empty path.
CHxPathName CIDFontFolder() {
    CHxPathName folder;
    if (folder.SetToStandardFolder(1, TarvStandardFolder::kRoot, false) != 0 || folder.IsEmpty())
        return CHxPathName();
    folder.AppendName("Resource");
    folder.AppendName("CIDFont");
    return folder.IsFolder() ? folder : CHxPathName();
}

std::vector<APFormFont>& Table() {
    static std::vector<APFormFont> table;
    return table;
}

} // namespace

// Built once, on first use; the atoms belong to the running host, so the plug-in's shutdown
// frees the table.
const std::vector<APFormFont>& APFormFonts() {
    std::vector<APFormFont>& table = Table();
    if (!table.empty()) return table;
    std::vector<APFormFont> rows;
    for (const Row& r : kStandardRows)
        Add(rows, r);
    CHxPathName folder = CIDFontFolder();
    if (!folder.IsEmpty())
        HX_HOST_CALL(kSource, [&] {
            CHxFolderIterator it;
            it.Enumerate(folder.FileSys(), folder.Path(), &AddCJKRows, &rows, false);
            return 0;
        }());
    table = std::move(rows);
    return table;
}

void FreeAPFormFonts() {
    std::vector<APFormFont>().swap(Table());
}

TarvAtom GetFontFullName(TarvAtom resourceName) {
    for (const APFormFont& f : APFormFonts())
        if (f.resourceName == resourceName) return f.fullName;
    return resourceName;
}
