/*
 * Decodes stream data through the filters its dictionary names, and deflates bytes with zlib.
 * FilterList turns the dictionary into parallel lists; Run builds a chain of stages from them and
 * pushes the raw bytes through in pieces. DecodeStream ends that chain in a KeepStage and
 * DecodedLength in a CountStage, so both go through the same steps. Failures leave as Error
 * exceptions, except in CanDecode, which answers false for a malformed filter list.
 */
#include "Filters.h"

#include "FilterStages.h"

#include <zlib.h>

#include <vector>

namespace tarv::pdf {
namespace {

[[noreturn]] void Bad(const std::string& what) {
    Fail(kErrFilter, what);
}

// The filter names and their parameters, as parallel lists.
void FilterList(const Node& dict, std::vector<std::string>& names,
                std::vector<const Object*>& parms) {
    // Each name gets one entry in parms, null when it has no parameters. The pointers lead into
    // dict, which must stay unchanged while they are used. References are not followed: a /Filter
    // held as one is refused.
    const Object* f = dict.Find("Filter");
    const Object* p = dict.Find("DecodeParms");
    if (!f || f->kind == Kind::Null) return;
    if (f->kind == Kind::Name) {
        names.push_back(f->name);
        parms.push_back(p && p->kind == Kind::Dict                           ? p
                        : p && p->kind == Kind::Array && !p->Items().empty() ? &p->Items()[0]
                                                                             : nullptr);
        return;
    }
    if (f->kind != Kind::Array) Bad("bad /Filter");
    for (size_t k = 0; k < f->Items().size(); ++k) {
        const Object& n = f->Items()[k];
        if (n.kind != Kind::Name) Bad("bad /Filter");
        names.push_back(n.name);
        parms.push_back(p && p->kind == Kind::Array && k < p->Items().size() ? &p->Items()[k]
                                                                             : nullptr);
    }
}

bool Predicted(const std::string& n) {
    return n == "FlateDecode" || n == "Fl" || n == "LZWDecode" || n == "LZW";
}

// Runs raw, in pieces, through the filters the dictionary names into last (which only counts,
// with lengthOnly).
void Run(std::string_view raw, const Node& dict, size_t limit, Stage& last, bool lengthOnly) {
    std::vector<std::string> names;
    std::vector<const Object*> parms;
    FilterList(dict, names, parms);
    if (names.size() > 16) Bad("too many filters");
    std::vector<std::unique_ptr<Stage>> stages;
    Stage* first = &last;
    // Built from the end, as each stage needs the one after it: for [ASCII85Decode FlateDecode]
    // the predictor, if any, comes first, then the Flate stage, then the ASCII85 stage, which
    // takes the raw bytes.
    for (size_t k = names.size(); k-- > 0;) {
        // Only a predictor that feeds last directly may pass its rows on undecoded; a further
        // filter needs the real bytes.
        if (Predicted(names[k]))
            if (auto p = PredictorStage(parms[k], first, limit, lengthOnly && first == &last)) {
                first = p.get();
                stages.push_back(std::move(p));
            }
        stages.push_back(FilterStage(names[k], parms[k], first, limit));
        first = stages.back().get();
    }
    // 150,000 bytes go in as 65,536, 65,536 and 18,928. Empty input makes no Put, but End still
    // runs.
    for (size_t p = 0; p < raw.size(); p += kPiece)
        first->Put(raw.substr(p, kPiece));
    first->End();
}

bool Filtered(const Node& dict) {
    const Object* f = dict.Find("Filter");
    return f && f->kind != Kind::Null && !(f->kind == Kind::Array && f->Items().empty());
}

} // namespace

std::string FlateDecode(std::string in, size_t limit) {
    KeepStage keep;
    {
        std::unique_ptr<Stage> flate = FilterStage("FlateDecode", nullptr, &keep, limit);
        for (size_t p = 0; p < in.size(); p += kPiece)
            flate->Put(std::string_view(in).substr(p, kPiece));
        flate->End();
    }
    // Frees the encoded bytes before Take joins the blocks; clear() would keep their memory.
    std::string().swap(in);
    return keep.Take();
}

std::string FlateEncode(std::string_view in) {
    // compress2 takes n as the room in out and sets it to the length written, hence the cut
    // afterwards.
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                  reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        Bad("zlib");
    out.resize(n);
    return out;
}

bool CanDecode(const Node& dict) {
    std::vector<std::string> names;
    std::vector<const Object*> parms;
    try {
        FilterList(dict, names, parms);
    } catch (const Error&) {
        return false;
    }
    for (auto& n : names)
        if (!Decodable(n)) return false;
    return true;
}

std::string DecodeStream(std::string raw, const Node& dict, size_t limit) {
    // The limit holds for the encoded size too, even when no filter applies.
    if (raw.size() > limit) Fail(kErrLimit, "stream too large");
    if (!Filtered(dict)) return raw;
    KeepStage keep;
    Run(raw, dict, limit, keep, false);
    std::string().swap(raw);
    return keep.Take();
}

size_t DecodedLength(std::string_view raw, const Node& dict, size_t limit) {
    if (raw.size() > limit) Fail(kErrLimit, "stream too large");
    if (!Filtered(dict)) return raw.size();
    CountStage count;
    Run(raw, dict, limit, count, true);
    return count.Count();
}

} // namespace tarv::pdf
