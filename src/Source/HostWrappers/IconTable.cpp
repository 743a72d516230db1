// The table of the bundle's images: each name with its "PNGI" resource number, 1 to 92 in
// order, ended by a record with a null name.
#include "IconImages.h"

#include "CUtil.h"
#include "HostStrings.h"

namespace {

struct IconTableRecord {
    const char* name;
    int16_t resource;
};

const IconTableRecord kIconTable[] = {
    {"A_Secure_Lg_N.png", 1},
    {"A_PersonalPolicy_Sm_N.png", 2},
    {"A_EnterprisePolicy_Sm_N.png", 3},
    {"A_NewPolicy_Lg_N.png", 4},
    {"A_CopyPolicy_Lg_N.png", 5},
    {"A_ViewPolicy_Lg_N.png", 6},
    {"A_EditPolicy_Lg_N.png", 7},
    {"A_FavoritePolicy_Lg_N.png", 8},
    {"A_RefreshPolicies_Lg_N.png", 9},
    {"A_PasswordPolicy_Lg_N.png", 10},
    {"A_CertificatePolicy_Lg_N.png", 11},
    {"A_VornPolicy_Lg_N.png", 12},
    {"A_AddID_Lg_N.png", 13},
    {"A_Delete_Lg_N.png", 14},
    {"A_ExportCertificate_Lg_N.png", 15},
    {"A_AddServer_Lg_N.png", 16},
    {"A_EditServer_Lg_N.png", 17},
    {"A_SetDefaultServer_Lg_N.png", 18},
    {"A_ChangePassword_Lg_N.png", 19},
    {"A_PasswordTimeout_Lg_N.png", 20},
    {"A_Edit_Lg_N.png", 21},
    {"A_ImportCertificate_Lg_N.png", 22},
    {"A_SetPersonalInfo_Lg_N.png", 23},
    {"A_CertificateSecurity_Lg_N.png", 24},
    {"A_Sign_Lg_N.png", 25},
    {"A_BlueSeal_Lg_N.png", 26},
    {"A_BlueSeal_Sm_N.png", 27},
    {"A_CertificateDigitID_Lg_N.png", 28},
    {"A_ViewCertificate_Lg_N.png", 29},
    {"A_IDUnknown_Sm_N.png", 30},
    {"A_IDUnknown_Lg_N.png", 31},
    {"A_IDUnknownMod_Sm_N.png", 32},
    {"A_IDUnknownMod_Lg_N.png", 33},
    {"A_ValidSignature_Lg_N.png", 34},
    {"A_ValidSignature_Sm_N.png", 35},
    {"A_ValidityCheck2_Lg_N.png", 36},
    {"A_ValidityCheck2_Sm_N.png", 37},
    {"A_ValidityQuestion_Lg_N.png", 38},
    {"A_ValidityQuestion_Sm_N.png", 39},
    {"A_ValidityCross_Lg_N.png", 40},
    {"A_ValidityCross_Sm_N.png", 41},
    {"A_InfoBlue_Md_N.png", 42},
    {"A_InfoBlue_Sm_N.png", 43},
    {"A_Alert2_Lg_N.png", 44},
    {"A_EmailInitiator_Lg_N.png", 45},
    {"A_Alert2_Sm_N.png", 46},
    {"A_Secure_Sm_N.png", 47},
    {"A_Sign_Sm_N.png", 48},
    {"A_HelpGreen_Sm_N.png", 49},
    {"A_Accept_Sm_N.png", 50},
    {"A_Reject_Sm_N.png", 51},
    {"C_Timeout_Md_N.png", 52},
    {"A_NavBarInfoBlue_Lg_N.png", 53},
    {"A_StartWevraMeeting_Lg_N.png", 54},
    {"A_StartWevraMeeting_Sm_N.png", 55},
    {"ZEL_StartWevraMtng_Lg_N.png", 56},
    {"ZEL_StartWevraMtng_Sm_N.png", 57},
    {"A_StartWevraMeeting_CEA.png", 58},
    {"A_QORN_Sm_N.png", 59},
    {"A_SecureQORN_Sm_N.png", 60},
    {"A_SecureQORN_XL_N.png", 61},
    {"C_Meeting_Lg.png", 62},
    {"C_WebDigitalid_Xl_N.png", 63},
    {"C_Favorite_Sm_N.png", 64},
    {"C_GenericPerson_Md_N.png", 65},
    {"C_Group_Md_N.png", 66},
    {"C_Certificate_Md_N.png", 67},
    {"C_DigitalIDuse_Md_N.png", 68},
    {"A_StatusVerified_Sm_N.ico", 69},
    {"C_CertificateCal_Sm_N.ico", 70},
    {"C_CertificateExt_Sm_N.ico", 71},
    {"C_CertificateExtCritic_Sm_N.ico", 72},
    {"C_CertificateField_Sm_N.ico", 73},
    {"C_Pelmuro_Lg.png", 74},
    {"A_QORN_XL_N.png", 75},
    {"A_PageForward_Sm_N.png", 76},
    {"A_PageBack_Sm_N.png", 77},
    {"A_Refresh_Md_N.png", 78},
    {"A_PDS_32x32_N.png", 79},
    {"A_PDS_Sm_N.png", 80},
    {"A_SecurityBad_32x32_N.png", 81},
    {"A_SecurityBad_Sm_N.png", 82},
    {"A_SecurityCheckProgress_32x32_N.png", 83},
    {"A_SecurityCheckProgress_Sm_N.png", 84},
    {"A_SecurityProblem_32x32_N.png", 85},
    {"A_SecurityProblem_Sm_N.png", 86},
    {"A_SecurityValid_32x32_N.png", 87},
    {"A_SecurityValid_Sm_N.png", 88},
    {"A_NavBarBlueSeal_form_modified_Lg_N.png", 89},
    {"A_NavBarBlueSeal_form_modified_Sm_N.png", 90},
    {"A_SecurityValid_form_modified_16x16_N.png", 91},
    {"A_SecurityValid_form_modified_32x32_N.png", 92},
    {nullptr, 0},
};

} // namespace

int16_t IconTable_Find(const char* name) {
    for (const IconTableRecord* r = kIconTable; r->name; ++r)
        if (SafeStrEqual(r->name, name)) return r->resource;
    return 0;
}

const char* IconTable_Name(int16_t number) {
    return number >= 1 && number <= IconTable_Size() ? kIconTable[number - 1].name : nullptr;
}

int16_t IconTable_Size() {
    return static_cast<int16_t>(sizeof kIconTable / sizeof kIconTable[0] - 1);
}
