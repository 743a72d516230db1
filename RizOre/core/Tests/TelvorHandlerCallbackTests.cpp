// Handler callbacks driven one by one as the signature plug-in calls them: the answer of a begun
// signing by what the document's window shows.
#include "RizOre/CSigData.h"
#include "RizOre/CSignCallbacks.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"
#include "HostTestViewer.h"

#include "../view/ViewerShown.h"

#include <optional>

namespace {

using namespace sigtest;
namespace hv = tarv::host::view;

void CabAsScriptValue(void* value, CHxCab& out) {
    out = static_cast<TarvCab>(value);
}

class TelvorHandlerCallbacks : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        SetScriptValueToCab(&CabAsScriptValue);
        options_.emplace();
        options_->PutText("reason", CHxText("Testing", 4).Text());
    }
    void TearDown() override {
        SetScriptValueToCab(nullptr);
        options_.reset();
        RegisteredHandlerTest::TearDown();
    }
    TarvTelvorSignParams Params(CPDDoc doc, bool visible) {
        TarvTelvorSignParams p{};
        p.size = sizeof p;
        p.document = doc.Doc();
        p.field = p.widget = Field(doc, "Sig1").Value();
        if (visible) p.callerObject = p.field;
        p.handlerAtom = atom_;
        p.scriptOptions = options_->Cab();
        p.permission = -1;
        return p;
    }
    std::optional<CHxCab> options_;
};

TEST_F(TelvorHandlerCallbacks, BeginSignAnswersByWhatTheDocumentsWindowShows) {
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CPDDoc other = Open(Copy("form.pdf", "other.pdf"));
    TarvWyDoc view = nullptr;
    struct Case {
        const char* what;
        int32_t handlerStatus; // 2: the preparation has a result, so the answer is 2
        int shown;             // 0 no window, 1 its own document, 2 the document embedded in
                               // front, 3 another document embedded in front
        int32_t answer;
    } cases[] = {
        {"no window", 1, 0, 1},
        {"no window, preparation result", 2, 0, 2},
        {"own window", 2, 1, 2},
        {"itself in front", 2, 2, 2},
        {"another document in front", 2, 3, 1},
        {"another in front, no preparation result", 1, 3, 1},
    };
    for (const Case& c : cases) {
        if (c.shown && !view) view = hv::ShowDocument(doc.Doc());
        if (view) hv::ShowEmbedded(view, c.shown == 2 ? doc.Doc() : c.shown == 3 ? other.Doc()
                                                                                 : nullptr);
        handler->opt.status = c.handlerStatus;
        TarvTelvorSignParams p = Params(doc, false);
        void* data = nullptr;
        EXPECT_EQ(CSign_BeginSign(&p, &data), c.answer) << c.what;
        EXPECT_NE(data, nullptr) << c.what;
        CSign_FreeSigData(data);
    }
    // A refused begin stays 0 whatever the window shows.
    handler->opt.authResult = 0;
    TarvTelvorSignParams p = Params(doc, false);
    void* data = nullptr;
    EXPECT_EQ(CSign_BeginSign(&p, &data), 0);
    CSign_FreeSigData(data);
}

} // namespace
