// Dialog descriptions written at run time, registered with the host as "Express View Dialog
// Resource" texts under a resource ID for the lifetime of one object.  Parameters from a
// cabinet go in front of the text as assignments.
#pragma once
#include <TarvCabHFT.h>
#include <TarvDialogSuites.h>

#include <memory>
#include <string>

class CRtkTempResource {
public:
    ~CRtkTempResource();
    CRtkTempResource(const CRtkTempResource&) = delete;
    CRtkTempResource& operator=(const CRtkTempResource&) = delete;

    // Registers text (nothing for null) under id, or under a fresh ID when id is -1.  A
    // parameter other than a boolean, an integer or a string that can stand in the layout
    // text raises HxUtil::CErr.
    static std::unique_ptr<CRtkTempResource> Create(const char* text, int32_t id, TarvCab params);
    static std::unique_ptr<CRtkTempResource> Create(const char* text, TarvCab params) {
        return Create(text, -1, params);
    }
    // Converts the shipped dialog resource id into text and registers it under the same ID.
    static std::unique_ptr<CRtkTempResource> CreateFromDialogResource(int32_t id, TarvCab params);

    static const char* TypeName();
    int32_t ID() const { return id_; }
    const std::string& Text() const { return text_; }

    // Creates a dialog from a text or a shipped resource without running it (style 2); the
    // caller destroys the dialog.
    static TarvRtkDialog CreateDialogFromText(const char* text, TarvCab params);
    static TarvRtkDialog CreateDialogFromDialogResource(int32_t id, TarvCab params);

    // The parameter prefix of a cabinet: one assignment per entry, in the host's order.
    static std::string ParameterPrefix(TarvCab params);
    // The next fresh ID (the counter starts at 200000).
    static int32_t NextID();

private:
    CRtkTempResource() = default;
    TarvSuite suite_ = nullptr;
    std::string text_;
    int32_t id_ = 0;
};
