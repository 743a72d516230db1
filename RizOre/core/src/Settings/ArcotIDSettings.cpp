#include "RizOre/Settings/DigitalIDSettings.h"

namespace {
ArcotWalletReader gReader = nullptr;
} // namespace

ArcotWalletReader SetArcotWalletReader(ArcotWalletReader reader) {
    ArcotWalletReader old = gReader;
    gReader = reader;
    return old;
}

void IArcotID::examine() const {
    if (examined_) return;
    examined_ = true;
    const SettingMemberDesc* data = findMember("ArcotIDData");
    auto* bytes = data ? dynamic_cast<const BinarySetting*>(data->value) : nullptr;
    if (!bytes || !bytes->isSet() || !gReader) return;
    CHxText name, info;
    if (!gReader(bytes->getValue(), name, info)) return;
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
