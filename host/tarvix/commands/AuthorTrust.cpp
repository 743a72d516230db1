// tarvix author-trust: the viewer's questions about a document's author, asked of every trust
// handler registered through "CoreTool" 231 as the viewer asks them: the question of callback
// 1 for kinds 0 to 10 (its answer, and the author's name for kind 0), callback 11's answer, and
// callback 4 to trust the author.
#include "AuthorTrust.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Inputs.h"
#include "tarvix/Report.h"
#include "sig/Sig.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvCryptDocHFT.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tarvix {
namespace {

const char kAuthorTrustUsage[] =
    "usage: tarvix author-trust FILE.pdf [--steps ask,trust,...] [--bundle DIR]\n"
    "\n"
    "Opens FILE.pdf as the viewer does and, for each registered trust handler, runs the steps\n"
    "in order (default: ask): \"ask\" prints \"NAME kind K: A\" for kinds 0 to 10 (A the\n"
    "answer, followed by \" author TEXT\" when the handler names one) and \"NAME basic: B\";\n"
    "\"trust\" asks the handler to trust the author and prints \"NAME trusted\".  Exit 0 when\n"
    "asked, 1 when no trust handler is registered, 2 for a wrong command line, 3 when the\n"
    "document cannot be read.\n";

using QueryProc = void (*)(TarvTrustRequest*);
using TrustProc = void (*)(void*, TarvPDDoc);
using BasicProc = int16_t (*)(TarvTrustRequest*);

template <class P> P Slot(const TarvTrustHandlerRec& rec, int slot) {
    return reinterpret_cast<P>(rec.callbacks[slot - 1]);
}

void Ask(const std::string& name, const TarvTrustHandlerRec& rec, TarvPDDoc doc) {
    if (auto query = Slot<QueryProc>(rec, 1)) {
        for (int32_t kind = 0; kind <= 10; ++kind) {
            TarvTrustRequest r{};
            r.doc = doc;
            r.kind = kind;
            query(&r);
            std::string line = name + " kind " + std::to_string(kind) + ": " + std::to_string(r.answer);
            if (r.authorName) {
                line += " author " + tarv::host::text::ToUTF8(tarv::host::text::Units(r.authorName));
                tarv::host::text::DestroyText(r.authorName);
            }
            std::printf("%s\n", line.c_str());
        }
    }
    if (auto basic = Slot<BasicProc>(rec, 11)) {
        TarvTrustRequest r{};
        r.doc = doc;
        std::printf("%s basic: %d\n", name.c_str(), basic(&r));
    }
}

} // namespace

int AuthorTrustCommand(int argc, char** argv) {
    Common c;
    std::string steps = "ask";
    int parsed = ParseArguments(argc, argv, kAuthorTrustUsage, c, [&](const std::string& a, const char* v) {
        if (a != "--steps") return false;
        steps = v;
        return true;
    });
    if (parsed >= 0) return parsed;
    if (c.in.empty()) {
        Complain("author-trust wants a document");
        std::fputs(kAuthorTrustUsage, stderr);
        return kExitUsage;
    }
    std::vector<std::string> list;
    std::istringstream in(steps);
    for (std::string s; std::getline(in, s, ',');) {
        if (s != "ask" && s != "trust") {
            Complain("unknown step \"" + s + "\"");
            return kExitUsage;
        }
        list.push_back(s);
    }
    if (Refusal r = CheckDocument(c.in)) {
        Complain(r.why);
        return r.status;
    }
    return RunWithBundle(c, [&] {
        OpenDoc open;
        if (int rc = WithHostFrame([&] { return open.doc = OpenDocument(c.in), 0; },
                                   [&](uint32_t code) { return CannotOpen(c.in, code); }))
            return rc;
        const auto& handlers = tarv::host::sig::TrustHandlers();
        if (handlers.empty()) {
            Complain("no trust handler is registered");
            return kExitFailed;
        }
        for (const std::string& step : list)
            for (const auto& h : handlers) {
                if (step == "ask") {
                    Ask(h.name, *h.handler, open.doc);
                } else if (auto trust = Slot<TrustProc>(*h.handler, 4)) {
                    trust(nullptr, open.doc);
                    std::printf("%s trusted\n", h.name.c_str());
                }
            }
        std::fflush(stdout);
        return 0;
    });
}

} // namespace tarvix
