#include "SignatureWalk.h"

#include "pdf/model/Lexer.h"
#include "pdf/model/Parser.h"
#include "sig/forms/FormFields.h"
#include "sig/revisions/RevisionCache.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace tarvix {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Node;
using tarv::pdf::Object;

// Older revisions opened to look for signature dictionaries they alone still hold.
constexpr size_t kMaxRevisions = 100;

// Stream data at least this long is not searched for damaged dictionaries (NoteBody).
constexpr size_t kPassOver = size_t(1) << 20;

// What only a signature dictionary holds (a page's /Contents is never a hex string).
const char* const kSigTokens[] = {"/ByteRange", "/Type /Sig", "/Type/Sig", "/Contents <",
                                  "/Contents<"};

// A signature dictionary is known by its object number and where the file defines it.
using Place = std::pair<uint32_t, int64_t>;

struct Outside {
    uint16_t gen = 0;
    std::string problem;
};

// A signature field's own mark, for fields that no revision lists.
const char* const kFieldTokens[] = {"/FT /Sig", "/FT/Sig"};

bool IsName(const Object* o, const char* name) {
    return o && o->kind == Kind::Name && o->name == name;
}

// A dictionary with the entries of a signature value, or that says it is one.
bool IsSigDict(const Object& o) {
    if (o.kind != Kind::Dict) return false;
    const Node& n = *o.node;
    const Object* contents = n.Find("Contents");
    return (n.Find("ByteRange") && contents) || IsName(n.Find("Type"), "Sig") ||
           IsName(n.Find("Type"), "DocTimeStamp") ||
           (contents && contents->kind == Kind::String &&
            (n.Find("Filter") || n.Find("SubFilter")));
}

std::string Why(const std::exception& e) {
    return e.what();
}

std::string ObjectName(uint32_t num, uint16_t gen, const std::string& field) {
    std::string name = "object " + std::to_string(num) + " " + std::to_string(gen);
    return field.empty() ? name : name + " (field " + field + ")";
}

class Walk {
public:
    explicit Walk(Document& pdf) : pdf_(pdf) {}

    std::vector<FoundSignature> Run() {
        Fields();
        Objects(pdf_);
        OlderRevisions();
        Damaged();
        for (auto& [place, o] : outside_) {
            auto named = pointers_.find(place.first);
            FoundSignature s;
            s.name = ObjectName(place.first, o.gen, named == pointers_.end() ? "" : named->second);
            s.problem = o.problem;
            out_.push_back(std::move(s));
        }
        return std::move(out_);
    }

private:
    // The signed signature fields; a field of another type that points at a dictionary names it.
    void Fields() {
        std::vector<tarv::host::sig::FormField> fields;
        try {
            fields = tarv::host::sig::ListFields(pdf_);
        } catch (const std::exception& e) {
            formProblem_ = "the form cannot be read: " + Why(e);
            return;
        }
        for (auto& f : fields) {
            const Object* v = tarv::pdf::DictFind(f.field, "V");
            if (!v || v->kind == Kind::Null) continue;
            if (v->kind == Kind::Ref) pointers_.emplace(v->num, f.name);
            if (f.type != "Sig") continue;
            FoundSignature s;
            s.name = f.name.empty() ? ObjectName(f.num, pdf_.Generation(f.num), "") : f.name;
            s.field = f.name;
            s.value = *v;
            try {
                const Object dict = pdf_.Resolve(*v);
                if (dict.kind == Kind::Dict) {
                    s.inField = true;
                    const Object* m = dict.node->Find("M");
                    if (m && m->kind == Kind::String) s.time = m->Str();
                    reached_.insert(v->kind == Kind::Ref ? Place{v->num, pdf_.DefinedAt(v->num)}
                                                         : Place{f.num, pdf_.DefinedAt(f.num)});
                } else if (v->kind == Kind::Ref && dict.kind == Kind::Null) {
                    s.problem = "the signature dictionary is missing";
                    missing_[v->num] = out_.size();
                } else {
                    s.problem = "the field's value is not a signature dictionary";
                }
            } catch (const std::exception& e) {
                s.problem = "the signature dictionary cannot be read: " + Why(e);
                if (v->kind == Kind::Ref) failed_.insert({v->num, pdf_.DefinedAt(v->num)});
            }
            out_.push_back(std::move(s));
        }
    }

    // Every object of a revision not seen yet: signature dictionaries (also a field's direct
    // /V) that the form does not reach, and the fields that point at one.
    void Objects(Document& doc) {
        for (uint32_t num : doc.ObjectNumbers()) {
            const Place place{num, doc.DefinedAt(num)};
            if (!seen_.insert(place).second) continue;
            Object o;
            try {
                o = doc.Get(num);
            } catch (const std::exception&) {
                failed_.insert(place); // judged by its bytes below
                continue;
            }
            loaded_.insert(place);
            NoteBody(doc, o);
            if (o.kind != Kind::Dict) continue;
            const Object* v = o.node->Find("V");
            if (v && v->kind == Kind::Ref) {
                const Object* t = o.node->Find("T");
                if (t && t->kind == Kind::String) pointers_.emplace(v->num, t->Str());
            }
            if (IsSigDict(o) || (v && IsSigDict(*v))) NotReached(place, doc.Generation(num));
        }
    }

    // A large stream whose data the file proves by its /Length and "endstream" right after it:
    // those bytes are stream data, not objects, and the search for damaged ones passes over
    // them.
    void NoteBody(Document& doc, const Object& o) {
        if (o.kind != Kind::Stream) return;
        const tarv::pdf::StreamBody& b = o.node->body;
        if (b.isOwned || !b.source || b.length < kPassOver ||
            b.source->data() != pdf_.Source()->data())
            return;
        try {
            const Object* length = o.node->dict->Find("Length");
            const Object l = length ? doc.Resolve(*length) : Object::Null();
            if (l.kind == Kind::Int && l.i == static_cast<int64_t>(b.length))
                bodies_.emplace_back(b.offset, b.offset + b.length);
        } catch (const std::exception&) {
            // searched as any other bytes
        }
    }

    void NotReached(const Place& place, uint16_t gen, std::string problem = {}) {
        if (reached_.count(place)) return;
        if (problem.empty())
            problem = formProblem_.empty() ? "not in a signature field" : formProblem_;
        outside_.emplace(place, Outside{gen, std::move(problem)});
    }

    void OlderRevisions() {
        const auto& ends = pdf_.RevisionEnds();
        const tarv::pdf::SourcePtr& bytes = pdf_.Source();
        size_t opened = 0;
        for (int64_t end : ends) {
            if (end <= 0 || static_cast<size_t>(end) >= bytes->size()) continue;
            if (++opened > kMaxRevisions) break;
            try {
                // Let go at once: held for every revision at the same time, they would make the
                // run's memory grow with the square of the signatures; the comparator opens
                // the few it compares.
                auto& revisions = tarv::host::sig::RevisionCache::Of(bytes);
                Objects(*revisions.Open(end));
                revisions.Release(end);
            } catch (const std::exception&) {
                // A revision that does not open by itself: its bytes are judged below.
            }
        }
    }

    // Objects holding what only a signature dictionary holds that no revision reads: a cut or
    // damaged one is a signature that cannot be read; one that parses but that no
    // cross-reference section lists is outside the form as well. One pass over the file, past
    // the data of the large streams read above (NoteBody).
    void Damaged() {
        const tarv::pdf::SourcePtr& source = pdf_.Source();
        const std::string_view d = source->View();
        std::vector<std::pair<size_t, tarv::pdf::ObjHeader>> headers;
        std::vector<size_t> ends;
        std::vector<std::pair<size_t, bool>> hits; // where, and whether a field's mark
        // One pass over the file for every mark.
        std::vector<std::string_view> marks{"obj"};
        for (const char* token : kSigTokens)
            marks.emplace_back(token);
        const size_t firstField = marks.size();
        for (const char* token : kFieldTokens)
            marks.emplace_back(token);
        auto found = [&](size_t pos, size_t which) {
            if (which > 0) {
                hits.emplace_back(pos, which >= firstField);
                return;
            }
            if (pos >= 3 && d.compare(pos - 3, 3, "end") == 0) {
                ends.push_back(pos);
                return;
            }
            if (pos + 3 < d.size() && tarv::pdf::IsRegular(d[pos + 3])) return;
            size_t start = HeaderStart(d, pos);
            if (start == std::string::npos) return;
            auto h = tarv::pdf::ReadObjHeader(d, start);
            if (h && h->num != 0 && h->body == pos + 3) headers.emplace_back(start, *h);
        };
        std::sort(bodies_.begin(), bodies_.end());
        size_t from = 0;
        for (auto [start, end] : bodies_) {
            if (start > from) source->FindAll(marks, found, from, start);
            from = std::max(from, end);
        }
        source->FindAll(marks, found, from);
        std::sort(hits.begin(), hits.end());
        std::vector<std::tuple<Place, uint16_t, Object>> fields;
        for (auto [at, field] : hits) {
            auto after = std::upper_bound(headers.begin(), headers.end(), at,
                                          [](size_t p, const auto& h) { return p < h.first; });
            if (after == headers.begin()) continue;
            const auto& [start, h] = *(after - 1);
            auto end = std::lower_bound(ends.begin(), ends.end(), h.body);
            if (end != ends.end() && *end < at) continue; // not inside an object
            const Place place{h.num, static_cast<int64_t>(start)};
            if (loaded_.count(place) || outside_.count(place) || !judged_.insert(place).second)
                continue;
            try {
                tarv::pdf::IndirectObject io = tarv::pdf::ParseIndirect(source, start, nullptr);
                if (IsSigDict(io.obj) && !failed_.count(place))
                    NotReached(place, h.gen);
                else if (field && !failed_.count(place) && io.obj.kind == Kind::Dict)
                    fields.emplace_back(place, h.gen, io.obj);
            } catch (const std::exception& e) {
                if (field) continue; // a damaged field: its dictionary has a line of its own

                Cannot(place, h.gen,
                       end == ends.end() ? "the signature dictionary is cut off: the file ends "
                                           "inside it"
                                         : "the signature dictionary cannot be read: " + Why(e));
            }
        }
        // A signed signature field that no revision lists, whose dictionary has no line.
        for (auto& [place, gen, f] : fields) {
            const Object* v = f.node->Find("V");
            if (!v || v->kind != Kind::Ref || Told(v->num)) continue;
            const Object* t = f.node->Find("T");
            if (t && t->kind == Kind::String) pointers_.emplace(place.first, t->Str());
            NotReached(place, gen, "a signature field that no revision of the file lists");
        }
    }

    // Whether a line tells of object num already.
    bool Told(uint32_t num) const {
        for (auto& [place, o] : outside_)
            if (place.first == num) return true;
        for (auto& s : out_)
            if (s.value.kind == Kind::Ref && s.value.num == num) return true;
        return false;
    }

    // A damaged dictionary that a signature field's /V names is that field's problem.
    void Cannot(const Place& place, uint16_t gen, const std::string& problem) {
        auto m = missing_.find(place.first);
        if (m != missing_.end()) {
            out_[m->second].problem = problem;
            return;
        }
        for (auto& s : out_)
            if (s.value.kind == Kind::Ref && s.value.num == place.first && !s.problem.empty() &&
                failed_.count(place))
                return; // told on the field's line already
        NotReached(place, gen, problem);
    }

    // The start of "N G" before the "obj" at pos, or npos.
    static size_t HeaderStart(std::string_view d, size_t pos) {
        size_t p = pos;
        for (int part = 0; part < 2; ++part) {
            size_t white = p;
            while (p > 0 && tarv::pdf::IsWhite(d[p - 1]))
                --p;
            if (p == white) return std::string::npos;
            size_t digits = p;
            while (p > 0 && d[p - 1] >= '0' && d[p - 1] <= '9')
                --p;
            if (p == digits) return std::string::npos;
        }
        return p > 0 && tarv::pdf::IsRegular(d[p - 1]) ? std::string::npos : p;
    }

    Document& pdf_;
    std::vector<FoundSignature> out_;
    std::string formProblem_;
    std::set<Place> reached_, seen_, loaded_, failed_, judged_;
    std::map<Place, Outside> outside_;
    std::map<uint32_t, std::string> pointers_;      // object number -> a field that points at it
    std::map<uint32_t, size_t> missing_;            // object number -> the field's line
    std::vector<std::pair<size_t, size_t>> bodies_; // stream data passed over by Damaged
};

} // namespace

std::vector<FoundSignature> FindSignatures(tarv::pdf::Document& pdf) {
    return Walk(pdf).Run();
}

} // namespace tarvix
