// The six tabs of the signature properties dialog (SigPropDialog.h), each filled the first
// time it is shown, and the lines they give the Summary tab.
#pragma once
#include "SigPropDialog.h"

#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>

#include <string>
#include <vector>

// Pane resources.
constexpr int32_t kSummaryPane = 20121, kSignerPane = 20122, kDataPane = 20123,
                  kTimePane = 20124, kLegalPane = 20126, kErrorPane = 20127;

// Has no fields of its own: its getters read the dialog's session, properties and dictionary
// afresh on each call. It declares no GetSummaryLine, being the tab that collects those lines.
class CSummaryTab : public CSigPropTab<CSummaryTab> {
public:
    CSummaryTab(SigPropDialogImpl* dialog, int32_t titleID);
    void AddItemIDs(std::vector<int32_t>& ids) override;

    CHxText GetDateText();
    CHxText GetReasonText();
    CHxText GetLocationText();
    TarvAtom GetFilterAtom();
    CHxText GetProducerName();
    CHxText GetProducerREx();
    // True only when /R is an integer, and the three outputs are to be read only then.
    bool GetProducerRelease(int32_t& r, int32_t& major, int32_t& minor);
    // Looks through all of /Prop_Build, not just the /App entry that the producer getters read.
    bool IsPreRelease();
    // The full text for the version line: name, version and, for a pre-release, " beta". It is the
    // "not available" text when the signature names no filter.
    CHxText GetVersionText();
    void OnShowCertificate();

protected:
    void Bind() override;
    void FillItems() override;

private:
    // The /App dictionary, or a null object if a level on the way to it is missing.
    CQelObj AppDict();
    // Looks the key up in the properties first, then in the signature dictionary.
    CHxText PropertyText(const char* key);
};

class CSignerTab : public CSigPropTab<CSignerTab> {
public:
    CSignerTab(SigPropDialogImpl* dialog, int32_t titleID);
    void AddItemIDs(std::vector<int32_t>& ids) override;
    bool GetSummaryLine(const char*& icon, CHxText& text) override;

    bool GetIdentityLine(const char*& icon, CHxText& text);
    bool GetPathLine(const char*& icon, CHxText& text);
    bool GetRevocationLine(const char*& icon, CHxText& text);
    bool NeedsEmbedWarning();
    bool IsSelfIdentity();
    CHxText GetContactInfoText();
    void OnShowCertificate();
    // The identity case of the last GetIdentityLine (0 to 9).
    int32_t IdentityCase() const { return case_; }
    uint16_t identityTrusted = 0;

protected:
    void Bind() override;
    void FillItems() override;

private:
    // The start value lies outside the range 0 to 9, so it cannot be mistaken for an identity
    // case.
    int32_t case_ = -1;
};

// Keeps no fields of its own, so this class remembers nothing of a computed result between calls.
class CDataTab : public CSigPropTab<CDataTab> {
public:
    CDataTab(SigPropDialogImpl* dialog, int32_t titleID);
    void AddItemIDs(std::vector<int32_t>& ids) override;
    bool GetSummaryLine(const char*& icon, CHxText& text) override;

    bool GetDigestLine(const char*& icon, CHxText& text);
    void GetObjectCompareLine(const char*& icon, CHxText& text);
    int32_t GetMDPLevel();
    CHxText GetMDPText();
    int32_t GetSignedRevision();
    int32_t GetRevisionCount();
    CHxText GetDigestMethodText();
    void OnViewSignedVersion();
    void OnComputeModifications();
    void ComputeModifications();
    void SetListText(const CHxText& text);
    void HideModificationItems();
    // The session's verdict on the signed bytes: 0 intact, 1 altered, else unknown (-1).
    int32_t DigestVerdict() const;

protected:
    void Bind() override;
    void FillItems() override;

private:
    void ComputeXFAModifications();
    void AddGroup(const char* header, const std::vector<CHxText>& lines);
    void AddLine(const char* name, int32_t count);
    bool ListAttachments(int32_t count, const struct TarvModAttachment* records);
    void ListFieldNames(const char* key, const CHxCab& cab, std::vector<CHxText>& out);
};

// The category of an "ORVQ:modState" (0 unknown for values outside 0 to 20).
int32_t SigPropModCategory(int32_t modState);

// The constructor settles the three fields below and the other methods shown only read them. It
// touches no dialog items, which lets CSummaryTab make a passing object just to ask for the time.
class CTimeTab : public CSigPropTab<CTimeTab> {
public:
    CTimeTab(SigPropDialogImpl* dialog, int32_t titleID);
    void AddItemIDs(std::vector<int32_t>& ids) override;
    bool GetSummaryLine(const char*& icon, CHxText& text) override;

    // The time from the time stamp when there is one, else the time the signature itself states.
    CHxText GetTimeText();
    CHxText GetTsaName();
    bool HasPolicyID();
    CHxText GetPolicyText();
    void OnShowCertificate();
    void OnShowErrors();
    bool HasTimeStamp() const { return hasTimeStamp_; }
    // The texts OnShowErrors shows, in key order.
    std::vector<CHxText> ErrorTexts() const;

protected:
    void Bind() override;
    void FillItems() override;

private:
    // The last step of FillItems: hides the items that have nothing to show.
    void FinishItems();

    // False also for a time stamp result that is marked "NoTime". result_ and stamp_ are set in
    // that case, so neither may be taken as a sign that this is true.
    bool hasTimeStamp_ = false;
    // The time stamp's result cabinet, with its error objects added as texts. It stays empty when
    // the constructor finds no usable result.
    CHxCab stamp_;
    // Not owned: it points at a session reached through the dialog's verification session, which
    // must outlive this tab. Null when there is no time stamp result.
    HxPKI::ISigPropVerSession* result_ = nullptr;
};

// Does not override GetSummaryLine, so the base class decides what the Summary tab gets from it.
class CLegalTab : public CSigPropTab<CLegalTab> {
public:
    CLegalTab(SigPropDialogImpl* dialog, int32_t titleID);
    void AddItemIDs(std::vector<int32_t>& ids) override;
    CHxText GetLegalText();
    void OnShowLegalNotice();
    void OnShowDocumentInfo();

protected:
    void Bind() override;
    void FillItems() override;
};

class CErrorTab : public CSigPropTab<CErrorTab> {
public:
    CErrorTab(SigPropDialogImpl* dialog, int32_t titleID);
    // The error text is built again for each question, so the answer follows the dialog's present
    // state.
    bool IsApplicable() override { return !GetErrorText().IsEmpty(); }
    void AddItemIDs(std::vector<int32_t>& ids) override;
    CHxText GetErrorText();
    // Replaces the base version, which unbinds the buttons and releases the icons. This class
    // declares no Bind of its own; one that wires buttons would need that cleanup again.
    void Destroyed() override {}

protected:
    void FillItems() override;
};
