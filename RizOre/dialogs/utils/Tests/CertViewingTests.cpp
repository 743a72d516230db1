// The certificate viewer of the dialogs: the one put in place gets the context, certificate,
// further certificates and options as asked; with none in place a request fails.
#include <RizOreDialogs/CertViewing.h>

#include "DialogTestSupport.h"
#include "Errors.h"
#include "StringTable.h"
#include "TestFiles.h"

#include <HxUtil/ConstMem.h>

#include <filesystem>

namespace {

using Viewing = dlgtest::DialogTest;

// Finds the PEM file beside this source file through __FILE__, so testdata must stay in the same
// folder as the test.
HxCrypt::CCert Signing() {
    const std::string pem = tarv::testing::ReadFile(
        std::filesystem::path(__FILE__).parent_path() / "testdata" / "usage-sign-certsign.pem");
    return HxCrypt::CCert(HxUtil::CMemBlob(pem.data(), static_cast<uint32_t>(pem.size())));
}

TEST_F(Viewing, TheViewerInPlaceGetsWhatIsAsked) {
    const HxCrypt::CCert cert = Signing();
    int calls = 0;
    // The lambda holds calls and cert by reference, so it must not stay in place after the test's
    // locals are gone.
    SetDialogCertViewer([&](const CUIContext& context, const HxCrypt::CCert& shown, TarvCab extra,
                            const CertViewerOptions& options) {
        ++calls;
        // The window and cabinet handles are made-up values that are only compared; nothing in
        // this test follows them as pointers.
        EXPECT_EQ(context.parent, reinterpret_cast<TarvUiWindow>(uintptr_t{0x77}));
        // Compares the encoded bytes, so the check does not depend on both being the same object.
        EXPECT_TRUE(HxUtil::EqualMem(shown.getEncoded(), cert.getEncoded()));
        EXPECT_EQ(extra, reinterpret_cast<TarvCab>(uintptr_t{0x55}));
        EXPECT_TRUE(options.allowTrustEdit);
        EXPECT_EQ(options.initialTab, 0x08u);
    });
    CUIContext context;
    context.parent = reinterpret_cast<TarvUiWindow>(uintptr_t{0x77});
    CertViewerOptions options;
    options.allowTrustEdit = true;
    options.initialTab = 0x08;
    ShowDialogCertificate(context, cert, reinterpret_cast<TarvCab>(uintptr_t{0x55}), options);
    // The expectations inside the viewer run only if it is called; the count catches a request
    // that never reached it.
    EXPECT_EQ(calls, 1);
    // The short form: no further certificates, the default options.
    SetDialogCertViewer([&](const CUIContext&, const HxCrypt::CCert&, TarvCab extra,
                            const CertViewerOptions& options) {
        ++calls;
        EXPECT_EQ(extra, nullptr);
        EXPECT_FALSE(options.allowTrustEdit);
        EXPECT_EQ(options.initialTab, 0x01u);
    });
    ShowDialogCertificate(CUIContext(), cert);
    EXPECT_EQ(calls, 2);
    // Takes the viewer away before calls and cert go out of scope, since the stored function would
    // otherwise keep dangling references.
    SetDialogCertViewer(nullptr);
}

TEST_F(Viewing, WithoutAViewerARequestFails) {
    // Clears the viewer explicitly, so the result does not depend on which test ran before.
    SetDialogCertViewer(nullptr);
    try {
        ShowDialogCertificate(CUIContext(), Signing());
        // Reached only when the request did not throw. An exception of another type is not caught
        // here and fails the test by itself.
        ADD_FAILURE() << "shown without a viewer";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(),
                  static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")));
    }
}

} // namespace
