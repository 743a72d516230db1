// Signature references made through the signature plug-in: none for level 0, one DocMDP per
// certification, FieldMDP only on documents, and a FieldMDP lock that the comparator holds
// against changes of the locked field alone.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "CHxPathName.h"

namespace {

using namespace sigtest;

class SigReference : public SigTest {};

TEST_F(SigReference, LevelsKindsAndOrder) {
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CQelDoc qel(doc.GetQelDoc());
    CSigDict sd;
    Bind(sd, doc, qel.NewDict(8, true));
    sd.AddDocMDPReference(0);
    EXPECT_FALSE(sd.sigDict.DictKnown(QelAtom("Reference")));
    sd.AddDocMDPReference(2);
    CQelObj lock = qel.NewDict(2, false);
    lock.DictPut(QelAtom("Action"), qel.NewName(QelAtom("All"), false));
    sd.AddFieldMDPReference(lock);
    CQelObj refs = sd.sigDict.DictGet(QelAtom("Reference"));
    ASSERT_EQ(refs.ArrayLength(), 2);
    CQelObj docmdp = refs.ArrayGet(0);
    EXPECT_EQ(docmdp.DictGet(QelAtom("TransformMethod")).GetName(), QelAtom("DocMDP"));
    EXPECT_EQ(docmdp.DictGet(QelAtom("TransformParams")).DictGet(QelAtom("P")).GetInt(), 2);
    EXPECT_EQ(refs.ArrayGet(1).DictGet(QelAtom("TransformMethod")).GetName(), QelAtom("FieldMDP"));
    EXPECT_TRUE(sd.FindReference(QelAtom("FieldMDP")).IsEqual(refs.ArrayGet(1)));
    EXPECT_TRUE(sd.FindReference(QelAtom("Identity")).IsNull());
    EXPECT_NO_THROW(sd.DigestReferences());
    EXPECT_NO_THROW(sd.FinishReferences());
    // /Perms names the certification.
    EXPECT_TRUE(
        qel.GetRoot().DictGet(QelAtom("Perms")).DictGet(QelAtom("DocMDP")).IsEqual(sd.sigDict));
    // A permission level outside 1 to 3 is the plug-in's refusal.
    try {
        sd.AddDocMDPReference(7);
        ADD_FAILURE() << "added";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrGeneral"));
        EXPECT_EQ(ErrorText(e), "An error occurred.: a permission level is 1, 2 or 3");
    }
    EXPECT_EQ(refs.ArrayLength(), 2);
    // FieldMDP on data adds nothing.
    CSigDict data;
    data.qelDoc = qel;
    data.sigDict = qel.NewDict(8, false);
    data.signedObject = 2;
    data.AddFieldMDPReference(lock);
    EXPECT_FALSE(data.sigDict.DictKnown(QelAtom("Reference")));
}

TEST_F(SigReference, AFieldLockForbidsChangesOfTheLockedFieldOnly) {
    for (bool lockName : {true, false}) {
        SCOPED_TRACE(lockName ? "Name locked" : "Sig2 locked");
        std::string path = Copy("form.pdf", "doc.pdf");
        SignOptions o;
        o.beforeSave = [&](CSigDict& sd) {
            CQelObj lock = sd.qelDoc.NewDict(2, false);
            lock.DictPut(QelAtom("Action"), sd.qelDoc.NewName(QelAtom("Include"), false));
            CQelObj fields = sd.qelDoc.NewArray(1, false);
            fields.ArrayPut(0, sd.qelDoc.NewString(lockName ? "Name" : "Sig2", false, false));
            lock.DictPut(QelAtom("Fields"), fields);
            sd.AddFieldMDPReference(lock);
        };
        SignField(path, o);
        EXPECT_EQ(ValidateField(path, "Sig1").obj, kSigValTrue);
        // The form value of Name changes in a later update, saved by the host.
        {
            CPDDoc doc = Open(path);
            CQelDoc qel(doc.GetQelDoc());
            Field(doc, "Name").DictPut(QelAtom("V"), qel.NewString("Bob", false, false));
            doc.Save(CHxPathName(path.c_str(), true), 0);
            Close(doc);
        }
        ExpectQpdfCheck(path);
        Validation v = ValidateField(path, "Sig1");
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.digest, kSigValTrue);
        EXPECT_EQ(v.obj, lockName ? kSigValFalse : kSigValTrue);
    }
}

} // namespace
