// The Document tab's list of what changed after the signature ("l3De"), computed when the user
// presses "b3Cl": from the signature plug-in's modification report, or for an XFA form from the
// forms layer's comparison.  Every row goes in as the new first row, so the list reads in the
// reverse order of the steps.  A report that cannot be made shows the unknown line, never "no
// changes".
#include "SigPropTabs.h"

#include "CWyDoc.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

#include <iterator>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <TarvSigProperties.h>

#include <string>

namespace {

// Turns the signature plug-in's change records, or the cabinet an XFA comparison fills, into rows
// of a hierarchical list. OnComputeModifications leads to ComputeModifications, which empties the
// list and then either hands over to ComputeXFAModifications or sorts the report itself. Both
// paths collect texts by kind, pass them to AddGroup and AddLine, and share ListAttachments for
// attached files. In the report path, entries of an unknown kind are not dropped but counted into
// one closing line on miscellaneous changes.
constexpr int32_t kList = TarvFourCC("l3De");

// Gives null for a missing item; AddGroup and ComputeModifications test for that before they touch
// the list.
TarvRtkHierList TopLevel(TarvRtkItem item) {
    return item ? SuiteEntry<TarvRtkItemSuite::GetHierListProc>(
                      GetRtkItemSuite(), TarvRtkItemSuite::kGetHierList)(item)
                : nullptr;
}

TarvRtkHierList ChildLevel(TarvRtkListEntry entry) {
    return SuiteEntry<TarvRtkListEntrySuite::ChildLevelProc>(
        GetRtkListEntrySuite(), TarvRtkListEntrySuite::kChildLevel)(entry);
}

CHxText Counted(const char* name, int32_t count) {
    CHxText t = SigPropStr(name);
    t.ReplaceToken("%d", CHxText(count));
    return t;
}

// Pages count from 0 in the records and from 1 on screen, so page 0 reads as 1. For -1 the page
// token is not replaced, which is why the field callers choose a text without a page in that case.
CHxText OnPage(const char* name, const char* token, const CHxText& value, int32_t page) {
    CHxText t = SigPropStr(name);
    t.ReplaceToken(token, value);
    if (page != -1) t.ReplaceToken("%PAGENUM%", CHxText(page + 1));
    return t;
}

} // namespace

// Adds a header row that carries the number of lines, then each line as a child of it: three lines
// give a header with 3 and three rows below. With no lines the header stands alone and shows 0.
void CDataTab::AddGroup(const char* header, const std::vector<CHxText>& lines) {
    TarvRtkHierList list = TopLevel(Item(kList));
    if (!list) return;
    TarvRtkListEntry head = RtkHierarchyListCall38(&list, 0);
    SetRtkListEntryText(head, Counted(header, static_cast<int32_t>(lines.size())).Text());
    if (lines.empty()) return;
    TarvRtkHierList children = ChildLevel(head);
    for (const CHxText& line : lines)
        SetRtkListEntryText(RtkHierarchyListCall38(&children, -1), line.Text());
}

// A negative count selects a text without a number: the callers pass -1 for "no changes", and %d
// is then not looked for.
void CDataTab::AddLine(const char* name, int32_t count) {
    SetListText(count < 0 ? SigPropStr(name) : Counted(name, count));
}

// True only when a group was really added, which ComputeXFAModifications uses to know whether the
// report had something to show. The kind indexes names, so a record outside 0 to 2 is passed over;
// ComputeModifications counts such records itself.
bool CDataTab::ListAttachments(int32_t count, const TarvModAttachment* records) {
    if (count <= 0 || !records) return false;
    const char* const names[3] = {"IDS_TABBEDSIGPROP_MDP_ADDEDFILEATTACH",
                                  "IDS_TABBEDSIGPROP_MDP_DELETEDFILEATTACH",
                                  "IDS_TABBEDSIGPROP_MDP_MODIFIEDFILEATTACH"};
    std::vector<CHxText> lines;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = records[i].kind;
        if (kind < 0 || kind > 2) continue;
        CHxText t = SigPropStr(names[kind]);
        t.ReplaceToken("%s", CHxText(records[i].name));
        lines.push_back(t);
    }
    if (lines.empty()) return false;
    AddGroup("IDS_TABBEDSIGPROP_MDP_FILEATTACHSUMMARY", lines);
    return true;
}

// The cabinet is nested: key, then page number as text, then field names as keys. "Field:Modify"
// holding page "0" with one name gives one row for page 1, while page "-1" gives a row without a
// page. Rows are appended to out, and a missing key leaves it as it was.
void CDataTab::ListFieldNames(const char* key, const CHxCab& cab, std::vector<CHxText>& out) {
    if (!cab.HasKey(key)) return;
    CHxCab pages = cab.GetCab(key);
    for (int32_t i = 0; i < pages.NumKeys(); ++i) {
        const char* pageKey = pages.GetKeyAt(i);
        if (!pageKey) continue;
        const int32_t page = std::atoi(pageKey);
        CHxCab names = pages.GetCab(pageKey);
        for (int32_t k = 0; k < names.NumKeys(); ++k) {
            const char* name = names.GetKeyAt(k);
            if (!name || !*name) continue;
            out.push_back(OnPage(page == -1 ? "IDS_TABBEDSIGPROP_MDP_FIELD"
                                            : "IDS_TABBEDSIGPROP_MDP_FIELDONPAGE",
                                 "%NAME%", CHxText(name, TextEncoding::Viewer8Bit), page));
        }
    }
}

void CDataTab::OnComputeModifications() {
    if (!dialog_->fieldInDocument) return;
    // Lives until the function returns, so it spans the whole computation, also when that ends in
    // an exception.
    CWyCursor busy;
    ComputeModifications();
}

namespace {

// Both records are zeroed and given their size before the call. On false they may be partly
// filled, so callers read r and more only after true.
bool AskReport(TarvPDDoc doc, TarvQelObj field, TarvModReport& r, TarvModReportMore& more) {
    r = TarvModReport{};
    r.size = sizeof r;
    more = TarvModReportMore{};
    more.size = sizeof more;
    try {
        HX_HOST_CALL("CDataTab", HostEntry<TarvSigProperties::ModificationReportProc>(
                                     gTelvorPrivHFT, TarvSigProperties::kModificationReport)(
                                     doc, field, &r, &more));
        return true;
    } catch (...) {
        return false;
    }
}

// Unlike AskReport, this lets an exception through. When ComputeXFAModifications calls it, the
// catch around that call in ComputeModifications shows the unknown line.
bool ChangedSince(TarvPDDoc doc, TarvQelObj field) {
    return HX_HOST_CALL("CDataTab", HostEntry<TarvSigProperties::ChangedSinceProc>(
                                        gTelvorPrivHFT, TarvSigProperties::kChangedSince)(
                                        doc, field)) != 0;
}

} // namespace

void CDataTab::ComputeModifications() {
    TarvPDDoc doc = dialog_->document;
    if (!doc || dialog_->field.GetType() != kQelDict) return;
    TarvRtkHierList list = TopLevel(Item(kList));
    // Runs from the last row to the first, n - 1 turning the count into an index: with 3 rows it
    // passes 2, 1, 0. Without this a second press would add its rows to those of the first.
    if (list)
        for (int32_t n = RtkHierarchyListCall50(&list); n > 0; --n)
            RtkHierarchyListCall39(&list, n - 1);
    const TarvQelObj field = dialog_->field.Value();
    if (SigPropHasXFA()) {
        bool xfa = false;
        // Either answer of the forms layer is enough, and the second question is asked only if the
        // first is no. An exception counts as "not XFA", so the document still gets the ordinary
        // report below.
        try {
            xfa = HX_HOST_CALL("CDataTab", HostEntry<TarvXFAForms::IsFormTemplateProc>(
                                               gXFAHFT, TarvXFAForms::kIsFormTemplate)(doc)) ||
                  HX_HOST_CALL("CDataTab", HostEntry<TarvXFAForms::IsFormTemplateProc>(
                                               gXFAHFT, TarvXFAForms::kFormData)(doc));
        } catch (...) {
            xfa = false;
        }
        if (xfa) {
            try {
                ComputeXFAModifications();
            } catch (...) {
                SetListText(SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"));
            }
            return;
        }
    }
    TarvModReport r;
    TarvModReportMore more;
    if (!AskReport(doc, field, r, more)) {
        SetListText(SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"));
        return;
    }
    int32_t other = more.otherChanges;
    // Zero and negative counts both mean nothing to list. An empty report alone does not prove an
    // unchanged document, so ChangedSince decides between one miscellaneous change and "no
    // changes".
    if (r.fieldCount <= 0 && r.annotCount <= 0 && r.pageCount <= 0 && r.attachmentCount <= 0 &&
        other <= 0) {
        if (ChangedSince(doc, field))
            AddLine("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", 1);
        else
            AddLine("IDS_TABBEDSIGPROP_MDP_NOCHANGES", -1);
        return;
    }
    // Fields: each kind once per field, at the page of its first occurrence of that kind.
    std::vector<CHxText> fields[4]; // added, deleted, changed, filled in
    for (int32_t i = 0; i < r.fieldCount && r.fields; ++i) {
        const TarvModField& f = r.fields[i];
        // Starts afresh for each field. A field with kind 2 on pages 0 and 3 and kind 3 on page 0
        // gives one "changed" row and one "filled in" row, both for page 1. An unknown kind raises
        // other once per occurrence, as it has no slot in listed or fields.
        bool listed[4] = {};
        for (int32_t k = 0; k < f.occurrenceCount && f.occurrences; ++k) {
            const int32_t kind = f.occurrences[k].kind;
            if (kind < 0 || kind > 3) {
                ++other;
                continue;
            }
            if (listed[kind]) continue;
            listed[kind] = true;
            const int32_t page = f.occurrences[k].page;
            fields[kind].push_back(OnPage(page == -1 ? "IDS_TABBEDSIGPROP_MDP_FIELD"
                                                     : "IDS_TABBEDSIGPROP_MDP_FIELDONPAGE",
                                          "%NAME%", CHxText(f.name), page));
        }
    }
    // The first number indexes fields, and the order of the entries is the order of insertion. As
    // each header goes in on top, the finished list reads filled in, deleted, added, modified from
    // above.
    const std::pair<int, const char*> fieldGroups[4] = {
        {2, "IDS_TABBEDSIGPROP_MDP_FIELDSMODIFIED"},
        {0, "IDS_TABBEDSIGPROP_MDP_FIELDSADDED"},
        {1, "IDS_TABBEDSIGPROP_MDP_FIELDSDELETED"},
        {3, "IDS_TABBEDSIGPROP_MDP_FIELDSFILLEDIN"}};
    for (auto& [kind, header] : fieldGroups)
        if (!fields[kind].empty()) AddGroup(header, fields[kind]);
    std::vector<CHxText> annots[3];
    for (int32_t i = 0; i < r.annotCount && r.annots; ++i) {
        const TarvModAnnot& a = r.annots[i];
        // The kind indexes annots, so this test must come before the push_back below.
        if (a.kind < 0 || a.kind > 2) {
            ++other;
            continue;
        }
        const std::string subtype = SigPropAtomText(a.subtype);
        annots[a.kind].push_back(OnPage("IDS_TABBEDSIGPROP_MDP_ANNOTONPAGE", "%TYPE%",
                                        CHxText(subtype.c_str(), TextEncoding::Viewer8Bit),
                                        a.page));
    }
    const std::pair<int, const char*> annotGroups[3] = {
        {2, "IDS_TABBEDSIGPROP_MDP_ANNOTSMODIFIED"},
        {0, "IDS_TABBEDSIGPROP_MDP_ANNOTSADDED"},
        {1, "IDS_TABBEDSIGPROP_MDP_ANNOTSDELETED"}};
    for (auto& [kind, header] : annotGroups)
        if (!annots[kind].empty()) AddGroup(header, annots[kind]);
    int32_t added = 0, deleted = 0, changed = 0, spawned = 0;
    // Kind 0 splits by flagB into spawned and added. Kind 2 counts as changed only with flagA at
    // 0; with flagA set it is left out altogether, even from other. For example, kind 0 with flagB
    // set, kind 2 with flagA set and kind 5 give spawned 1, changed 0 and other 1.
    for (int32_t i = 0; i < r.pageCount && r.pages; ++i) {
        const TarvModPage& p = r.pages[i];
        if (p.kind == 1)
            ++deleted;
        else if (p.kind == 2 && p.flagA == 0)
            ++changed;
        else if (p.kind == 0)
            ++(p.flagB ? spawned : added);
        else if (p.kind != 2)
            ++other;
    }
    const std::pair<int32_t, const char*> pageLines[4] = {
        {added, "IDS_TABBEDSIGPROP_MDP_PAGESADDED"},
        {deleted, "IDS_TABBEDSIGPROP_MDP_PAGESDELETED"},
        {changed, "IDS_TABBEDSIGPROP_MDP_PAGESMODIFIED"},
        {spawned, "IDS_TABBEDSIGPROP_MDP_PAGESSPAWNED"}};
    for (auto& [count, name] : pageLines)
        if (count) AddLine(name, count);
    ListAttachments(r.attachmentCount, r.attachments);
    // Picks up the records ListAttachments passed over. It has to run before the line below, which
    // writes the final number and, coming last, stands at the top of the list.
    for (int32_t i = 0; i < r.attachmentCount && r.attachments; ++i)
        if (r.attachments[i].kind < 0 || r.attachments[i].kind > 2) ++other;
    if (other >= 1) AddLine("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", other);
}

void CDataTab::ComputeXFAModifications() {
    TarvPDDoc doc = dialog_->document;
    const TarvQelObj field = dialog_->field.Value();
    void* data = HX_HOST_CALL("CDataTab", HostEntry<TarvSigProperties::SignedFormDataProc>(
                                              gTelvorPrivHFT, TarvSigProperties::kSignedFormData)(
                                              doc, field));
    // Without the form data as signed there is nothing to compare with, so the report is not asked
    // for either.
    if (!data) {
        SetListText(SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"));
        return;
    }
    CHxCab cab;
    cab.EnsureCab();
    // CompareFormData answers 0 when it succeeded. Only then is cab read; after any other answer
    // the result rests on the report alone.
    const bool filled =
        HX_HOST_CALL("CDataTab", HostEntry<TarvXFAForms::CompareFormDataProc>(
                                     gXFAHFT, TarvXFAForms::kCompareFormData)(doc, data, 1,
                                                                              cab.Cab())) == 0;
    // Gathers the "Misc:" keys of the comparison and the report's otherChanges into one number:
    // two keys under "Misc:Modify", one under "Misc:Create" and otherChanges of 3 give a single
    // line with 6.
    int32_t total = 0;
    if (filled) {
        const std::pair<const char*, const char*> groups[4] = {
            {"Field:Modify", "IDS_TABBEDSIGPROP_MDP_FIELDSMODIFIED"},
            {"Field:Create", "IDS_TABBEDSIGPROP_MDP_FIELDSADDED"},
            {"Field:Delete", "IDS_TABBEDSIGPROP_MDP_FIELDSDELETED"},
            {"Field:Fill", "IDS_TABBEDSIGPROP_MDP_FIELDSFILLEDIN"}};
        for (auto& [key, header] : groups) {
            std::vector<CHxText> names;
            ListFieldNames(key, cab, names);
            if (!names.empty()) AddGroup(header, names);
        }
        const std::pair<const char*, const char*> pages[3] = {
            {"Page:Create", "IDS_TABBEDSIGPROP_MDP_PAGESADDED"},
            {"Page:Delete", "IDS_TABBEDSIGPROP_MDP_PAGESDELETED"},
            {"Page:Modify", "IDS_TABBEDSIGPROP_MDP_PAGESMODIFIED"}};
        for (auto& [key, name] : pages)
            if (cab.HasKey(key)) {
                CHxCab sub = cab.GetCab(key);
                AddLine(name, sub.NumKeys());
            }
        for (const char* key : {"Misc:Modify", "Misc:Create", "Misc:Delete", "Misc:Fill"})
            if (cab.HasKey(key)) {
                CHxCab sub = cab.GetCab(key);
                total += sub.NumKeys();
            }
    }
    // Asked for even after a successful comparison, because the attachments come from here. The
    // report's own fields, annotations and pages are not used in this path.
    TarvModReport r;
    TarvModReportMore more;
    bool attachments = false;
    const bool reported = AskReport(doc, field, r, more);
    if (reported) {
        attachments = ListAttachments(r.attachmentCount, r.attachments);
        total += more.otherChanges;
    }
    if (total) AddLine("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", total);
    // With neither a comparison nor a report nothing is known: never "no changes".
    if (!filled && !reported) {
        SetListText(SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"));
        return;
    }
    // Reached with a report but no comparison, since the case with neither has returned. If the
    // report gave no attachments and no other changes, ChangedSince settles the answer as it does
    // in ComputeModifications.
    if (!filled && !attachments && !total) {
        if (ChangedSince(doc, field))
            AddLine("IDS_TABBEDSIGPROP_MDP_MISCCHANGES", 1);
        else
            AddLine("IDS_TABBEDSIGPROP_MDP_NOCHANGES", -1);
    }
}
