// The viewer's signature steps.  properties asks the signature plug-in for the field's
// properties as the viewer's command does (the follow-up action 1, or 2 for the legal notice)
// and prints the action the handler came back with: 3 when it asked the viewer for the signed
// version (TelvorHFT 26), which then opens the bytes up to the end of the signature's byte
// range in a new window; 1 when the field was validated again (TelvorHFT 49 ran to its end);
// 0 otherwise, saying so when the validation asked for failed.
// validate validates the field as the user asks it and prints the choice of the validation
// alert that the user pressed: 'Butt' 1, 'LegB' 2, 'Okay' or none 0.
// signature-details asks the signature layer's private table about the field's last validation
// as the signature panel does (its time stamp, the signer's revocation check, trust through
// longer chains only, the validity, icon and modification state it shows) and prints the answers, the time-stamp authority's chain as the
// Certificate objects handed to the script value; signer-chain shows the signer's chain.
#include "OpenSignatures.h"

#include "tarvix/Inputs.h"

#include "tarvix/BundleRun.h"
#include "tarvix/Report.h"
#include "Verify.h"
#include "VerifyLine.h"
#include "cab/CabReads.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "net/NetService.h"
#include "pdf/entries/QelHandles.h"
#include "script/Engine.h"
#include "script/Scripting.h"
#include "sig/revisions/ModPolicy.h"
#include "sig/Sig.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/script/ScriptedUser.h"
#include "view/ViewerDocs.h"

#include <TarvRizOreHFT.h>
#include <TarvSigProperties.h>
#include <TarvTelvorCallbacks.h>
#include <TarvViewDocHFT.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarvix {
namespace {

namespace ui = tarv::host::ui;

struct StepField {
    TarvPDDoc doc = nullptr;
    TarvQelObj field{}, widget{};
};

std::string FindField(const std::string& name, StepField& f) {
    TarvWyDoc front = tarv::host::view::FrontDocument();
    if (!front) return "no document is open";
    f.doc = Entry<TarvViewDoc::PDDocProc>("TarvView", TarvViewDoc::kPDDoc)(front);
    f.field = tarv::host::sig::FieldByName(f.doc, name, &f.widget);
    if (tarv::host::pdf::Decode(f.field).obj.kind != tarv::pdf::Kind::Dict)
        return "the document has no field \"" + name + "\"";
    return {};
}

// Writes bytes to a new file of the folder; answers its path, or "" after complaining.
std::string WriteRevision(const std::string& folder, const std::string& bytes) {
    std::string pattern = (folder.empty() ? std::string("/tmp") : folder) + "/revision-XXXXXX.pdf";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemps(path.data(), 4);
    if (fd < 0) return {};
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == bytes.size() ? std::string(path.data()) : std::string();
}

// The viewer opens the field's signed revision in a new window; what it says of it.
std::string OpenSignedRevision(const StepField& f, const SignatureOptions& o) {
    namespace hp = tarv::host::pdf;
    tarv::pdf::Document& pdf = *hp::DocRec(hp::PDRec(f.doc).qel).doc;
    const tarv::pdf::Object* v = hp::Decode(f.field).obj.node->Find("V");
    tarv::pdf::Object sig = v ? pdf.Resolve(*v) : tarv::pdf::Object::Null();
    const int64_t end = sig.kind == tarv::pdf::Kind::Dict ? tarv::host::sig::SignedEndOf(pdf, sig) : -1;
    if (end <= 0 || !pdf.Source() || static_cast<size_t>(end) > pdf.Source()->size())
        return "the signed revision is not part of the file";
    const std::string path =
        WriteRevision(o.revisionFolder, std::string(pdf.Source()->View().substr(0, end)));
    if (path.empty()) return "the signed revision cannot be written";
    TarvPDDoc rev = OpenDocument(path);
    tarv::host::view::ShowDocument(rev);
    auto count = Entry<TarvTelvorField::RevisionCountProc>("TelvorPrivHFT",
                                                           TarvTelvorField::kRevisionCount);
    return "opened revision " + std::to_string(count(rev)) + " of " +
           std::to_string(count(f.doc)) + " in a new window (" + path + ")";
}

// The first button of the validation alert the user pressed since event `from`.
int AlertChoice(size_t from) {
    const auto& events = ui::Events();
    for (size_t i = from; i < events.size(); ++i) {
        const std::string& e = events[i];
        if (e.rfind("pressed 'Butt'", 0) == 0) return 1;
        if (e.rfind("pressed 'LegB'", 0) == 0) return 2;
        if (e.rfind("pressed 'Okay'", 0) == 0) return 0;
    }
    return 0;
}

// A host text for an answer, read back as UTF-8 and destroyed.
struct AnswerText {
    TarvText text = tarv::host::text::NewText();
    ~AnswerText() { tarv::host::text::DestroyText(text); }
    std::string Utf8() const { return tarv::host::text::ToUTF8(tarv::host::text::Units(text)); }
};

void PrintLine(const std::string& line) {
    std::printf("%s\n", ui::VisibleText(line).c_str());
    std::fflush(stdout);
}

// The array of Certificate objects in the cell, one line each: position, subject name and
// DER bytes in hex, as a script reads them.
std::vector<std::string> CertificateLines(TarvKsVal cell) {
    namespace e = tarv::host::script::engine;
    tarv::host::script::PutGlobal("tarvixCertificates", cell);
    std::vector<std::string> lines;
    auto& sink = e::ConsoleSink();
    const auto saved = sink;
    sink = [&](const std::string& line) { lines.push_back(line); };
    tarv::host::script::RunScript(
        "var c = tarvixCertificates; delete tarvixCertificates;"
        "if (c instanceof Array) for (var i = 0; i < c.length; i++)"
        "  console.println(i + ' \"' + c[i].subjectCN + '\" ' + c[i].binary);",
        "tarvix", nullptr, "Console", "Exec");
    sink = saved;
    return lines;
}

// What the signature panel shows of the field's last validation, from its signature
// information ("PrivRizOreHFT" 9): the validity, the status icon, the modification state and
// its text.
std::string PanelLine(const StepField& f, const std::string& name) {
    namespace cab = tarv::host::cab;
    auto& h = tarv::host::Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    TarvCab info = t ? TarvEntry<TarvPrivRizOre::GetSigInfoCabProc>(
                           t, TarvPrivRizOre::kGetSigInfoCab)(f.doc, f.field)
                     : nullptr;
    auto integer = [&](const char* key) { return cab::IntEntry(info, key, -1); };
    const std::string line = name + ": panel validity " + std::to_string(integer("ds")) +
                             "; icon " + std::to_string(integer("ORVQ:sigIconState")) +
                             "; modification " + std::to_string(integer("ORVQ:modState")) +
                             "; text \"" + TextEntry(info, "ORVQ:modPropTextState") + "\"";
    if (info) cab::DestroyCab(&cab::Resolve(info));
    return line;
}

std::string RunDetailsStep(const ui::ViewerStep& step, const StepField& f) {
    auto& h = tarv::host::Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!t) return "the signature layer's private table is not there";
    namespace P = TarvPrivRizOre;
    const std::string& name = step.name;
    if (step.kind == ui::ViewerStep::Kind::SignerChain) {
        TarvEntry<P::ShowSignerChainProc>(t, P::kVerSessionOp)(f.doc, f.field, f.widget);
        PrintLine(name + ": signer chain asked");
        return {};
    }
    AnswerText time, status;
    TarvKsVal chain = tarv::host::script::engine::NewCell(0);
    const int32_t stamped = TarvEntry<P::TimeStampInfoProc>(t, P::kOpenVerSession)(
        f.doc, f.field, f.widget, time.text, status.text, chain);
    PrintLine(name + ": time stamp " + std::to_string(stamped) + "; time \"" + time.Utf8() +
              "\"; status \"" + status.Utf8() + "\"");
    for (const std::string& line : CertificateLines(chain))
        PrintLine(name + ": time-stamp certificate " + line);
    tarv::host::script::engine::ReleaseCell(chain);
    int32_t kind = 0, revocation = 0;
    int16_t fromDocument = 0, problems = 0;
    AnswerText from, to, signer;
    const int32_t found = TarvEntry<P::RevocationInfoProc>(t, P::kVerSessionQuery)(
        f.doc, f.field, f.widget, &kind, &revocation, &fromDocument, &problems, from.text, to.text,
        signer.text);
    PrintLine(name + ": revocation " + std::to_string(found) + "; checker " +
              std::to_string(kind) + "; status " + std::to_string(revocation) +
              "; from the document " + std::to_string(fromDocument) + "; problems " +
              std::to_string(problems) + "; valid from \"" + from.Utf8() + "\"; valid to \"" +
              to.Utf8() + "\"; signer \"" + signer.Utf8() + "\"");
    const int32_t alt = TarvEntry<P::AltTrustOnlyProc>(t, P::kGetVerificationTime)(f.doc, f.field,
                                                                                 f.widget);
    PrintLine(name + ": trusted only through longer chains " + std::to_string(alt));
    PrintLine(PanelLine(f, name));
    return {};
}

} // namespace

bool TakeSignatureOption(int argc, char** argv, int& i, SignatureOptions& o, int& status) {
    const std::string a = argv[i];
    if (a == "--online") {
        o.online = true;
        return true;
    }
    if (a != "--trust" && a != "--handler") return false;
    if (i + 1 >= argc) {
        Complain("the value of " + a + " is missing");
        status = kExitUsage;
        return true;
    }
    const std::string value = argv[++i];
    if (a == "--trust") {
        o.trustFiles.push_back(value);
    } else if (value == kSiblingHandlerOption) {
        o.sibling = true;
    } else {
        Complain("bad --handler value \"" + value + "\" (" + kSiblingHandlerOption + ")");
        status = kExitUsage;
    }
    return true;
}

int ReadSignatureOptions(SignatureOptions& o) {
    for (const std::string& file : o.trustFiles) {
        std::string der;
        if (Refusal r = ReadCertificateFile(file, der)) {
            Complain(r.why);
            return r.status;
        }
        o.trusted.push_back(der);
    }
    return 0;
}

void ApplySignatureOptions(const SignatureOptions& o) {
    tarv::host::net::SetOnlineAccess(o.online);
    PutRunTrust(o.trusted);
}

std::string RunSignatureStep(const ui::ViewerStep& step, const SignatureOptions& o) {
    StepField f;
    if (std::string why = FindField(step.name, f); !why.empty()) return why;
    if (step.kind == ui::ViewerStep::Kind::Details || step.kind == ui::ViewerStep::Kind::SignerChain)
        return RunDetailsStep(step, f);
    // The handler that made the signature, as the viewer's signature panel asks it.
    TarvTelvorHandlerRec* rec = nullptr;
    WithHostFrame([&] { return rec = tarv::host::sig::HandlerOfField(f.doc, f.field), 0; },
                  [](uint32_t code) { return Describe(code); });
    if (!rec) return std::string("the signature handler ") + kDefaultHandlerName + " is not registered";
    auto& host = tarv::host::Host::Get();
    const std::string& name = step.name;
    if (step.kind == ui::ViewerStep::Kind::Validate) {
        if (!rec->validateField) return "the handler cannot validate fields";
        const size_t from = ui::Events().size();
        TarvCallbackProc<TarvTelvorValidateFieldProc>(rec->validateField)(
            f.doc, f.field, f.widget, rec->nameAtom, nullptr, 1);
        std::printf("%s: choice %d\n", name.c_str(), AlertChoice(from));
        std::fflush(stdout);
        return {};
    }
    if (!rec->runFollowUp) return "the handler shows no properties";
    const uint64_t viewed = host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties);
    const uint64_t asked = host.CallCount("TelvorHFT", TarvSigProperties::kValidateAgain);
    const uint64_t validated = tarv::host::sig::ValidationsAgainDone();
    TarvCallbackProc<TarvTelvorRunFollowUpProc>(rec->runFollowUp)(
        f.doc, f.field, f.widget, rec->nameAtom, nullptr, step.legal ? 2 : 1);
    std::string line;
    if (host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties) != viewed) {
        std::string what;
        int rc = WithHostFrame([&] { return what = OpenSignedRevision(f, o), 0; },
                               [](uint32_t code) { return Describe(code); });
        if (rc) return "the signed revision did not open";
        line = name + ": action 3: " + what;
    } else if (tarv::host::sig::ValidationsAgainDone() != validated) {
        line = name + ": action 1: validated again";
    } else if (host.CallCount("TelvorHFT", TarvSigProperties::kValidateAgain) != asked) {
        // The handler asked for a validation that failed: nothing was validated.
        std::printf("%s\n", ui::VisibleText(name + ": action 0: validating again failed").c_str());
        std::fflush(stdout);
        return "the signature " + name + " was not validated again: the validation failed";
    } else {
        line = name + ": action 0";
    }
    std::printf("%s\n", ui::VisibleText(line).c_str());
    std::fflush(stdout);
    return {};
}

} // namespace tarvix
