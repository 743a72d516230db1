// A fixture of the page and drawing tests: a fresh profile and a new empty PD document,
// closed after the test; the drawing names' atoms are made again in each test's host.
#pragma once
#include "CPDDoc.h"
#include "FileTestSupport.h"
#include "miQelUtils.h"

namespace filetest {

class NewDocTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        miQelUtils::ForgetAtoms();
        pd.Create();
    }
    void TearDown() override {
        if (!pd.IsEmpty()) pd.Close();
        FileTest::TearDown();
    }

    CPDDoc pd;
};

} // namespace filetest
