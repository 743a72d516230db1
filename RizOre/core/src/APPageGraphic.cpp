// Page graphics: the form XObject a page of the appearance file or the logo file shows.
#include "RizOre/APPageGraphic.h"

#include "RizOre/APData.h"

#include "CQelDoc.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvPDModelHFT.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kSource = "CAPIconFile";

CQelObj Get(const CQelObj& d, const char* key) {
    return d.DictGet(QelAtom(key));
}

// The characters DrawnXObject splits on; a run of them separates two tokens once, since empty
// tokens are not kept.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The XObject name of a content "q a b c d e f cm /Name Do Q", or empty.
std::string DrawnXObject(const std::string& content) {
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : content) {
        if (IsBlank(c)) {
            if (!cur.empty()) tokens.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) tokens.push_back(cur);
    // The match is exact: "q 1 0 0 1 0 0 cm /Im0 Do Q" splits into 11 tokens and gives "Im0",
    // while one more operator gives an empty name. The six tokens before cm are not checked to be
    // numbers, and a lone "/" is refused by the size test.
    if (tokens.size() != 11 || tokens[0] != "q" || tokens[7] != "cm" || tokens[8].size() < 2 ||
        tokens[8][0] != '/' || tokens[9] != "Do" || tokens[10] != "Q")
        return {};
    return tokens[8].substr(1);
}

// Type 1 is an integer; anything else is read as 16.16 fixed point, so 98304 becomes 1.5. Callers
// pass array elements they expect to be numbers.
double Number(const CQelObj& o) {
    return o.GetType() == 1 ? o.GetInt() : o.GetFixed() / 65536.0;
}
} // namespace

// The limit is tested before each read and not applied to the bytes read, so the result can exceed
// it by almost one buffer: with 254, a first read of 300 bytes is kept whole. SIZE_MAX reads to
// the end.
std::string APStreamBytes(const CQelObj& stream, int32_t mode, size_t limit) {
    CHxStm in = stream.OpenStream(mode);
    std::string out;
    char buf[16384];
    while (out.size() < limit) {
        int32_t n = in.Read(buf, 1, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    in.Close();
    return out;
}

// Bounds of the form after its Matrix is applied. Without a BBox of four elements the default
// APBounds comes back; without a Matrix of six, the identity is used. BBox [0 0 100 50] with
// Matrix [0 1 -1 0 50 0] gives 0, 0, 50, 100.
APBounds APFormBounds(const CQelObj& form) {
    CQelObj dict = form.StreamDict();
    CQelObj box = Get(dict, "BBox");
    APBounds b;
    if (box.GetType() != 7 || box.ArrayLength() != 4) return b;
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = Number(box.ArrayGet(i));
    double m[6] = {1, 0, 0, 1, 0, 0};
    CQelObj mx = Get(dict, "Matrix");
    if (mx.GetType() == 7 && mx.ArrayLength() == 6)
        for (int i = 0; i < 6; ++i)
            m[i] = Number(mx.ArrayGet(i));
    // Starts inside out, so the first corner replaces all four values. All four corners are needed
    // because a rotation can make any of them the extreme one.
    b = {1e300, 1e300, -1e300, -1e300};
    for (double x : {v[0], v[2]})
        for (double y : {v[1], v[3]}) {
            double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            b.x0 = std::min(b.x0, tx), b.y0 = std::min(b.y0, ty);
            b.x1 = std::max(b.x1, tx), b.y1 = std::max(b.y1, ty);
        }
    return b;
}

namespace {

// The page made into a form XObject of its document: its contents, resources and media box.
CQelObj PageAsForm(const CQelDoc& qel, const CQelObj& page) {
    std::string content;
    CQelObj contents = Get(page, "Contents");
    if (contents.GetType() == 8) {
        content = APStreamBytes(contents, kTarvQelStreamDecoded, SIZE_MAX);
    } else if (contents.GetType() == 7) {
        for (int32_t i = 0; i < contents.ArrayLength(); ++i) {
            CQelObj part = contents.ArrayGet(i);
            // The newline keeps the last token of one part from running into the first token of
            // the next.
            if (part.GetType() == 8)
                content += APStreamBytes(part, kTarvQelStreamDecoded, SIZE_MAX) + "\n";
        }
    }
    CQelObj attrs = qel.NewDict(6, false);
    attrs.DictPut(QelAtom("Type"), qel.NewName(QelAtom("XObject"), false));
    attrs.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Form"), false));
    CQelObj box = Get(page, "MediaBox");
    if (box.GetType() == 7) attrs.DictPut(QelAtom("BBox"), box);
    CQelObj res = Get(page, "Resources");
    if (res.GetType() == 6) attrs.DictPut(QelAtom("Resources"), res);
    CHxStm data(content.data(), static_cast<int32_t>(content.size()));
    CQelObj form =
        qel.NewStream(data, attrs, CQelObj(), 0, static_cast<int32_t>(content.size()), 0);
    data.Close();
    return form;
}

} // namespace

// The page is held only while its dictionary is fetched and is released before the return.
CQelObj APPageDict(CPDDoc doc, int32_t index) {
    TarvPDPage page = doc.AcquirePage(index);
    CQelObj dict(HX_HOST_CALL(
        kSource, HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(page)));
    HX_HOST_CALL(kSource, HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT,
                                                                  TarvPDModel::kReleasePage)(page));
    return dict;
}

// Prefers the one XObject a short page draws and falls back to wrapping the whole page. An empty
// or invalid document gives an empty object. The cm numbers of the page are not carried into the
// returned form.
CQelObj GetPageGraphic(CPDDoc doc, int32_t index) {
    if (doc.IsEmpty() || !doc.IsValid()) return CQelObj();
    CQelObj page = APPageDict(doc, index);
    CQelDoc qel(doc.GetQelDoc());
    CQelObj contents = Get(page, "Contents");
    if (contents.GetType() == 8 && contents.StreamLength() < 254) {
        std::string name = DrawnXObject(APStreamBytes(contents, kTarvQelStreamDecoded, 254));
        CQelObj xobjects = Get(Get(page, "Resources"), "XObject");
        if (!name.empty() && xobjects.GetType() == 6) {
            CQelObj form = xobjects.DictGet(QelAtom(name.c_str()));
            if (form.GetType() == 8) {
                // The keys are removed from what APCopyObject returned, so a result from this path
                // lacks Type and Subtype, while one from PageAsForm has both.
                CQelObj copy = APCopyObject(form, qel);
                CQelObj dict = copy.StreamDict();
                for (const char* k : {"Type", "Subtype", "FormType"})
                    dict.DictRemove(QelAtom(k));
                return copy;
            }
        }
    }
    return PageAsForm(qel, page);
}
