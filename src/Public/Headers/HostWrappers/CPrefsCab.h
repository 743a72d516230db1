// Preference objects: a CPrefsCab reads and writes the settings of one section of the host's
// preference store.  A setting is named "cabinet:key" ("RizOre:RandomSeed"); a name without
// ":" names a key of the cabinet "Main".  Every read fetches a copy of the named cabinet,
// every write fetches it, changes one entry and hands the whole cabinet back; Commit makes
// the host write the section out.  Host errors become asraise_error ("CPrefsCab", or the
// source of CHxCab for the steps run there).
#pragma once
#include "CHxCab.h"

#include "HxUtil/ConstMem.h"
#include "HxUtil/MemBlob.h"

#include <TarvCabHFT.h>

#include <string>

class CHxPathName;

class CWyAppPrefs {
public:
    virtual ~CWyAppPrefs() = default;
};

class CPrefsCab : public CWyAppPrefs {
public:
    // section is not copied: callers pass literals.
    explicit CPrefsCab(const char* section) : section_(section) {}

    const char* Section() const { return section_; }

    // The cabinet name and the key of a preference name.
    static void SplitPrefName(const char* name, std::string& cabinet, std::string& key);
    // The named cabinet (a copy the caller owns, or a new empty one); null for a null name.
    TarvCab ReadPrefCab(const char* name, std::string& key, std::string& cabinet) const;
    // Hands the wrapper's cabinet to the store; the wrapper is left empty.
    void WritePrefCab(const std::string& cabinet, CHxCab& cab) const;

    bool GetBool(const char* name, bool def) const;
    int32_t GetInt(const char* name, int32_t def) const;
    TarvAtom GetAtom(const char* name, TarvAtom def) const;
    // A new text the caller owns, or null when the key is absent.
    TarvText GetText(const char* name) const;
    HxUtil::CMemBlob GetBinary(const char* name) const;
    // A new cabinet the caller owns, or null when the key is absent.
    TarvCab GetCab(const char* name) const;
    // The stored path, or the standard folder (category, kind) when the key is absent.
    void GetPathName(const char* name, CHxPathName& out, int32_t category, int32_t kind) const;

    void PutBool(const char* name, bool value);
    void PutInt(const char* name, int32_t value);
    void PutAtom(const char* name, TarvAtom value);
    // A null or empty text removes the key.
    void PutText(const char* name, TarvText value);
    void PutBinary(const char* name, const HxUtil::IConstMem& value);
    // cab is given away (also when the name is null).
    void PutCab(const char* name, TarvCab cab);
    // The holder's cabinet is given away; the holder is empty afterwards.
    void PutCab(const char* name, CHxCab& holder) {
        TarvCab cab = holder.Handover();
        PutCab(name, cab);
    }
    // A path name without a path removes the key.
    void PutPathName(const char* name, const CHxPathName& path);

    void Commit(bool now);

    // The entry a preference name names, for reading: the named cabinet (owned) and the cabinet
    // in it that holds the key.  A key the cabinet lacks whose parts are joined by ":" names an
    // entry of nested cabinets ("HxPKI:Verify:ReqRevCheck" is "ReqRevCheck" of "Verify" of
    // "HxPKI"), the form in which the settings store keeps compound keys.
    class Entry {
    public:
        Entry(const CPrefsCab& prefs, const char* name);
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        const CHxCab& Cab() const { return inner_.IsEmpty() ? held_ : inner_; }
        // The entry's own name; null for a null preference name.
        const char* Key() const { return named_ ? key_.c_str() : nullptr; }

    private:
        static TarvCab NestedHolder(const CHxCab& cab, std::string& key);

        std::string key_, cabinet_;
        bool named_;
        CHxCab held_;
        CHxCab inner_; // borrowed from held_; empty for a plain key
    };

private:
    template <class Read> auto Get(const char* name, Read read) const;
    template <class Change> void Put(const char* name, Change change);

    const char* section_;
};
