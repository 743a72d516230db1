// Page graphics: the form XObject a page of the appearance file or the logo file shows.
#include "RizOre/Appearances/APPageGraphic.h"

#include "RizOre/Appearances/APData.h"

#include "CPDPage.h"
#include "CQelDoc.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvFormsHFT.h>
#include <TarvPDModelHFT.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kSource = "CAPIconFile";

CQelObj Get(const CQelObj& d, const char* key) {
    return d.DictGet(QelAtom(key));
}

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
    if (tokens.size() != 11 || tokens[0] != "q" || tokens[7] != "cm" || tokens[8].size() < 2 ||
        tokens[8][0] != '/' || tokens[9] != "Do" || tokens[10] != "Q")
        return {};
    return tokens[8].substr(1);
}

double Number(const CQelObj& o) {
    return o.GetType() == 1 ? o.GetInt() : o.GetFixed() / 65536.0;
}
} // namespace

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

APBounds GetXObjectBounds(const CQelObj& form) {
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
    b = {1e300, 1e300, -1e300, -1e300};
    for (double x : {v[0], v[2]})
        for (double y : {v[1], v[3]}) {
            double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
            b.x0 = std::min(b.x0, tx), b.y0 = std::min(b.y0, ty);
            b.x1 = std::max(b.x1, tx), b.y1 = std::max(b.y1, ty);
        }
    return b;
}

CQelObj APPageDict(CPDDoc doc, int32_t index) {
    return CPDPage(doc.AcquirePage(index)).hostPDModel_140();
}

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
                CQelObj copy = APCopyObject(form, qel);
                CQelObj dict = copy.StreamDict();
                for (const char* k : {"Type", "Subtype", "FormType"})
                    dict.DictRemove(QelAtom(k));
                return copy;
            }
        }
    }
    return CQelObj(HX_HOST_CALL(kSource, HostEntry<TarvForms::PageToFormProc>(
                                             gFormsHFT, TarvForms::kPageToForm)(doc.Doc(), index)));
}

TarvFixedMatrix APFitMatrix(const CQelObj& form, const int32_t rect[4], bool useMatrix) {
    CQelObj dict = form.StreamDict();
    double m[6] = {1, 0, 0, 1, 0, 0};
    CQelObj mx = Get(dict, "Matrix");
    if (mx.GetType() == 7 && mx.ArrayLength() == 6)
        for (int i = 0; i < 6; ++i) {
            CQelObj v = mx.ArrayGet(i);
            m[i] = v.GetType() == 1 ? v.GetInt() : v.GetFixed() / 65536.0;
        }
    APBounds box;
    if (useMatrix) {
        box = GetXObjectBounds(form);
    } else {
        CQelObj b = Get(dict, "BBox");
        if (b.GetType() == 7 && b.ArrayLength() == 4) {
            double v[4];
            for (int i = 0; i < 4; ++i) {
                CQelObj e = b.ArrayGet(i);
                v[i] = e.GetType() == 1 ? e.GetInt() : e.GetFixed() / 65536.0;
            }
            box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                   std::max(v[1], v[3])};
        }
    }
    double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    double iw = rect[2] - rect[0], ih = rect[3] - rect[1];
    double s = bw > 0 && bh > 0 ? std::min(iw / bw, ih / bh) : 0;
    double tx = (rect[0] + rect[2]) / 2.0 - s * (box.x0 + box.x1) / 2;
    double ty = (rect[1] + rect[3]) / 2.0 + s * (box.y0 + box.y1) / 2;
    auto fx = [](double v) { return APClampToFixed(v); };
    return TarvFixedMatrix{fx(m[0] * s),  fx(-m[1] * s),     fx(m[2] * s),
                           fx(-m[3] * s), fx(m[4] * s + tx), fx(-m[5] * s + ty)};
}

void DrawXObjectInRect(const CQelObj& form, void* context, const int32_t rect[4], bool useMatrix) {
    TarvFixedMatrix m = APFitMatrix(form, rect, useMatrix);
    HX_HOST_CALL(kSource, HostEntry<TarvForms::DrawFormProc>(gFormsHFT, TarvForms::kDrawForm)(
                              form.Value(), context, &m));
}
