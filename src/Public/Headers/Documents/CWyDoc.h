// CWyCursor: the host's busy cursor for the lifetime of a stack object.  CWyDoc: the
// plug-in's handle of a viewer document (the window showing a PD document); it is closed only
// by Close.  Host raises become asraise_error ("CWyCursor", "CWyDoc").
#pragma once
#include <TarvPDModelHFT.h>
#include <TarvUiViewer.h>
#include <TarvViewDocHFT.h>

#include <cstdint>

class CWyCursor {
public:
    CWyCursor();
    // Puts the saved cursor back; a host failure here is not reported.
    ~CWyCursor();
    CWyCursor(const CWyCursor&) = delete;
    CWyCursor& operator=(const CWyCursor&) = delete;

    void Stop();
    void Start();
    bool IsBusy() const { return busy_ != 0; }

private:
    void StartBusy(int32_t line);
    void Restore(int32_t line);

    TarvUiCursor saved_ = nullptr;
    uint32_t busy_ = 0;
};

class CWyDoc {
public:
    CWyDoc() = default;
    explicit CWyDoc(TarvWyDoc doc) : doc_(doc) {}

    TarvWyDoc Doc() const { return doc_; }
    bool IsEmpty() const { return doc_ == nullptr; }

    void Close(int16_t flags);
    TarvPDDoc GetPDDoc() const;
    TarvUiWindow GetDialogParent() const;
    bool QueryViewerState() const;
    bool QueryFixedState() const { return false; }

private:
    TarvWyDoc doc_ = nullptr;
};
