/*
 * Presents the bags of a PKCS#12 file as one flat sequence, although they sit in separate
 * contents, some of them encrypted. Loading decrypts what the password opens. safeContentsOf turns
 * a content into a bag list that is parsed once and then stays attached to the content, so
 * iteration, additions and removals work on the same bags. The iterator pairs a content position
 * with a bag position and steps over contents without bags. Changing the password requires the
 * encrypted contents to be decrypted already.
 */
#include <HxCrypt/PKCS12/LinearizedPFX.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxUtil/Exception.h>

#include <vector>

namespace HxCrypt {

// --- iterator ---

void LinearizedPFX::iterator::settle() {
    // Moves forward from info_, itself included, to the first content that has a bag. With
    // contents of 0, 0 and 2 bags, begin() lands on the first bag of the third.
    auto& infos = owner_->pfx_->contents();
    for (; info_ != infos.end(); ++info_) {
        PFXSafeContents* contents = owner_->safeContentsOf(*info_);
        if (contents && !contents->empty()) {
            contents_ = contents;
            bag_ = contents->begin();
            return;
        }
    }
    // At the end there is no bag position, just as in the iterator end() builds, so the two
    // compare equal.
    contents_ = nullptr;
    bag_.reset();
}

LinearizedPFX::iterator& LinearizedPFX::iterator::operator++() {
    // Stepping an iterator that is already at the end changes nothing.
    if (!bag_) return *this;
    if (++*bag_ == contents_->end()) {
        ++info_;
        settle();
    }
    return *this;
}

bool LinearizedPFX::iterator::operator==(const iterator& other) const {
    // Owner and content are compared first, so bag positions are compared only when both belong to
    // the same content.
    if (owner_ != other.owner_ || info_ != other.info_) return false;
    if (bag_.has_value() != other.bag_.has_value()) return false;
    return !bag_ || *bag_ == *other.bag_;
}

// --- the view ---

LinearizedPFX::LinearizedPFX(const HxUtil::IConstMem& der, const CSymmetricKey& password)
    : pfx_(std::make_unique<PFXImpl>(der, password)) {
    decryptAll();
}

LinearizedPFX::LinearizedPFX(const CSymmetricKey& password)
    : pfx_(std::make_unique<PFXImpl>(password, RandomBlob(20), 1024)) {}

void LinearizedPFX::decryptAll() {
    for (CMSContentInfo& info : pfx_->contents()) {
        if (!info.getContentType().is(OIDRow::kEncryptedData)) continue;
        try {
            PFXEncryptedData* data = info.getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData);
            if (data && !data->isDecrypted()) data->decrypt(pfx_->getPassword());
        } catch (const HxUtil::ChainedException& e) {
            // A count beyond the bound makes the file malformed, whatever the password.
            const auto* cause = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
            // This is the code requireIterationCount throws. The innermost exception is tested
            // because the layers above may have wrapped it.
            if (cause && cause->Code() == kIterationCountTooLarge) throw;
            // Otherwise left encrypted: iteration reports it when it gets there.
        }
    }
}

// Gives null for a content that is neither data nor encrypted data, or that holds no data;
// settle() passes over those.
PFXSafeContents* LinearizedPFX::safeContentsOf(CMSContentInfo& info) {
    CMSContentInfo* plain = &info;
    if (info.getContentType().is(OIDRow::kEncryptedData)) {
        PFXEncryptedData* data = info.getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData);
        if (!data) return nullptr;
        plain = &data->getPlaintext();
    } else if (!info.getContentType().is(OIDRow::kData)) {
        return nullptr;
    }
    CMSData* data = plain->getData();
    if (!data) return nullptr;
    if (auto* contents = dynamic_cast<PFXSafeContents*>(data->getContent())) return contents;
    // On first use the octets are parsed and the result is attached to the data. Later calls find
    // it through the cast above, so changes made to the bags are not lost to a second parse.
    auto* contents = new PFXSafeContents(data->getData());
    data->setContent(contents);
    return contents;
}

LinearizedPFX::iterator LinearizedPFX::begin() {
    iterator it(this, pfx_->contents().begin());
    it.settle();
    return it;
}

LinearizedPFX::iterator LinearizedPFX::end() {
    return iterator(this, pfx_->contents().end());
}

LinearizedPFX::iterator LinearizedPFX::at(iterator::InfoIt info, PFXSafeContents* contents,
                                          PFXSafeContents::Bags::iterator bag) {
    // settle() is not called here: it would move the iterator to the first bag of the content
    // instead of the given one.
    iterator it(this, info);
    it.contents_ = contents;
    it.bag_ = bag;
    return it;
}

LinearizedPFX::iterator LinearizedPFX::addToPlainSafeContents(const PFXSafeBag& bag) {
    auto& infos = pfx_->contents();
    auto info = infos.begin();
    // The first plain content takes the bag. If there is none, an empty one is put in front and
    // used.
    while (info != infos.end() && !info->getContentType().is(OIDRow::kData))
        ++info;
    if (info == infos.end()) info = pfx_->insertFront(CMSContentInfo(CMSData(new PFXSafeContents)));
    PFXSafeContents* contents = safeContentsOf(*info);
    return at(info, contents, contents->add(bag));
}

LinearizedPFX::iterator LinearizedPFX::addToEncryptedSafeContents(const PFXSafeBag& bag,
                                                                  const CAlgorithmID& algorithm) {
    auto& infos = pfx_->contents();
    auto info = infos.begin();
    for (; info != infos.end(); ++info) {
        if (!info->getContentType().is(OIDRow::kEncryptedData)) continue;
        PFXEncryptedData* data = info->getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData);
        // A section is reused only if it is decrypted and its algorithm equals the requested one.
        // Otherwise the search runs to the end and a new section is made under the file's
        // password.
        if (data && data->isDecrypted() && data->getAlgorithm() == algorithm) break;
    }
    if (info == infos.end()) {
        PFXEncryptedData data(CMSContentInfo(CMSData(new PFXSafeContents)), algorithm,
                              pfx_->getPassword());
        info = pfx_->insertFront(CMSContentInfo(OIDRow::kEncryptedData, data));
    }
    PFXSafeContents* contents = safeContentsOf(*info);
    return at(info, contents, contents->add(bag));
}

// Does nothing for an end iterator. A content that loses its last bag is removed too, so the
// iterator passed in must not be used afterwards.
void LinearizedPFX::erase(const iterator& it) {
    if (!it.bag_) return;
    it.contents_->erase(*it.bag_);
    if (it.contents_->empty()) pfx_->contents().erase(it.info_);
}

void LinearizedPFX::changePassword(const CSymmetricKey& newPassword) {
    const CSymmetricKey oldPassword = pfx_->getPassword();
    // Everything is computed first; nothing is changed until all of it succeeded.
    for (CMSContentInfo& info : pfx_->contents()) {
        if (!info.getContentType().is(OIDRow::kEncryptedData)) continue;
        PFXEncryptedData* data = info.getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData);
        // A section that is still locked stops the change here, before any bag or password has
        // been touched.
        if (data && !data->isDecrypted())
            throw HxUtil::SimpleException(kNotDecrypted, "PFX", __LINE__);
    }
    std::vector<std::pair<PFXShroudedKeyBag*, PFXShroudedKeyBag>> keys;
    for (iterator it = begin(), last = end(); !(it == last); ++it) {
        if (!it->is(OIDRow::kPkcs8ShroudedKeyBag)) continue;
        PFXShroudedKeyBag* bag = it->valueAs<PFXShroudedKeyBag>(OIDRow::kPkcs8ShroudedKeyBag);
        if (!bag) continue;
        // The key is re-encrypted in a copy because this step can throw; the stored bags are
        // overwritten after the last key has succeeded.
        PFXShroudedKeyBag changed(*bag);
        changed.changePassword(oldPassword, newPassword);
        keys.emplace_back(bag, changed);
    }
    for (auto& [bag, changed] : keys)
        *bag = changed;
    for (CMSContentInfo& info : pfx_->contents()) {
        if (!info.getContentType().is(OIDRow::kEncryptedData)) continue;
        if (PFXEncryptedData* data = info.getContentAs<PFXEncryptedData>(OIDRow::kEncryptedData))
            data->setPassword(newPassword);
    }
    pfx_->setPassword(newPassword);
}

} // namespace HxCrypt
