#include "RizOre/Settings/DigitalIDSettings.h"

#include <ArcotCrypto/ArcotWallet.h>

namespace {

// The wallet's display name and main address, or false when the bytes are no readable
// wallet: the reader answers false for a wallet it refuses and raises for bytes that are no
// DER at all; both leave the ArcotID unset.
bool ReadWallet(const HxUtil::CMemBlob& data, CHxText& name, CHxText& info) {
    try {
        HxUtil::CText display, url;
        if (!ArcotCrypto::ArcotWallet::Load(data, display, url)) return false;
        name = display.GetText();
        info = url.GetText();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void IArcotID::examine() const {
    if (examined_) return;
    examined_ = true;
    const SettingMemberDesc* data = findMember("ArcotIDData");
    auto* bytes = data ? dynamic_cast<const BinarySetting*>(data->value) : nullptr;
    if (!bytes || !bytes->isSet()) return;
    CHxText name, info;
    if (!ReadWallet(bytes->getValue(), name, info)) return;
    name_ = name;
    info_ = info;
    valid_ = true;
}

bool IArcotID::isSet() const {
    examine();
    return valid_;
}

CHxText IArcotID::getWalletName() const {
    return isSet() ? name_ : CHxText();
}

CHxText IArcotID::getWalletInfo() const {
    return isSet() ? info_ : CHxText();
}

XMLArcotID::XMLArcotID(const std::string& name) : XMLTag(name) {
    settings::AddXMLMember(*this, "ArcotIDData", "Data", *this);
    settings::AddXMLMember(*this, "RememberID", "RememberID", *this);
}
