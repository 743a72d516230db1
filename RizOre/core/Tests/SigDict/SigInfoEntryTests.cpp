// The private table's signature-information entry (9) after the signature plug-in validated a
// field: what the validation left ("digest", "idPriv", the coarse "id"), not the empty
// information of a dictionary that was only loaded; before any validation, that empty one.
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/SigDict/SigInfo.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "TelvorTestSupport.h"

#include "CHxCab.h"
#include "HostAccess.h"
#include "HostTestViewer.h"

#include <TarvRizOreHFT.h>
#include <TarvTelvorHFT.h>

extern "C" TarvBool32 PluginExportTables();

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;
namespace PR = TarvPrivRizOre;

class SigInfoEntry : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        InstallSigLayerTables();
        ASSERT_EQ(PluginExportTables(), 1u);
        priv = HostGetTable(HostAtom("PrivRizOreHFT"), 0x10000);
        ASSERT_NE(priv, nullptr);
    }
    struct Info {
        bool handed = false;
        int32_t digest = -1, idPriv = -1, id = -1;
    };
    Info Read(CPDDoc& doc) {
        TarvQelObj widget{};
        TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
        Info i;
        CHxCab cab = CHxCab::Adopt(
            TarvEntry<PR::GetSigInfoCabProc>(priv, PR::kGetSigInfoCab)(doc.Doc(), field));
        if (cab.IsEmpty()) return i;
        i.handed = true;
        i.digest = cab.GetInt("digest", -1);
        i.idPriv = cab.GetInt("idPriv", -1);
        i.id = cab.GetInt("id", -1);
        cab.Release();
        return i;
    }
    TarvHFT priv = nullptr;
};

TEST_F(SigInfoEntry, HandsOnWhatTheFieldsValidationLeft) {
    struct Case {
        const char* file;
        int32_t digest;
    } const table[] = {
        {"openssl-kind2.pdf", kSigValTrue},
        {"var-byte.pdf", kSigValFalse},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.file);
        CPDDoc doc = Open(Copy(c.file, "doc.pdf"));
        const Info before = Read(doc);
        ASSERT_TRUE(before.handed);
        EXPECT_EQ(before.digest, -1) << "nothing validated yet";
        hs::FieldValidation v =
            hs::ValidateFieldWith(*handler->rec.telvor, doc.Doc(), "Sig1", false);
        const Info after = Read(doc);
        ASSERT_TRUE(after.handed);
        EXPECT_EQ(after.digest, c.digest);
        // The same information the field's state holds, "id" as its status setter wrote it.
        TarvQelObj widget{};
        TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
        SigFieldState* state = DefaultSigFieldStates().Get(
            doc.Doc(), CQelObj(field), CQelObj(widget), nullptr, nullptr, false);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(after.idPriv, state->sigInfo.Int("idPriv", -1));
        EXPECT_EQ(after.id, state->sigInfo.Id());
        EXPECT_NE(v.validity, 0);
        Close(doc);
        DefaultSigFieldStates().Forget(nullptr);
    }
}

} // namespace
