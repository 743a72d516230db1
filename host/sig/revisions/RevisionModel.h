// One revision of a document as the modification comparator sees it: each page by its
// content, its effective resources and its other effective attributes, its annotations and
// the fields it shows; the form fields by full name; the catalogue and the form dictionary;
// the document information (the trailer's /Info, the catalogue's /Metadata) and the security
// store (/DSS).
// Values are compared by resolved content, never by object number, the data of streams by
// their place or digest (CanonText.h).  Beside it, who among
// the pages, fields and catalogue reaches each indirect object, for judging an object that a
// later revision redefines.
#pragma once
#include "CanonText.h"
#include "pdf/model/Document.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarv::host::sig {

struct PageModel {
    CanonText content;                // /Contents
    CanonText resources;              // /Resources, inherited when the page has none
    CanonText attributes;             // the rest, /MediaBox, /CropBox and /Rotate inherited
    std::vector<CanonText> annots;    // non-widget annotations
    std::vector<std::string> widgets; // the full names of the fields whose widgets it shows
};

struct FieldModel {
    std::string type;
    CanonText value;
    CanonText rest;       // the field's other entries
    CanonText widgets;    // the widgets' entries but their appearance
    CanonText appearance; // the widgets' /AP and /AS
    bool valueIsNull = true;
    bool docTimeStamp = false; // its value is a document time-stamp (/Type /DocTimeStamp)
};

struct RevisionModel {
    std::vector<PageModel> pages;
    std::map<std::string, FieldModel> fields;
    std::map<std::string, CanonText> catalogue;
    CanonText form = "<<>>"; // /AcroForm but its fields and signature flags
    CanonText information;   // the trailer's /Info and the catalogue's /Metadata
    CanonText store;         // the catalogue's /DSS
};

// The model of doc, its streams' data taken from places.  Fails (tarv::pdf::Error,
// std::runtime_error) without a catalogue or with two fields of one name.
RevisionModel BuildModel(const std::shared_ptr<tarv::pdf::Document>& doc, StreamPlaces& places);

// What reaches an indirect object.
enum class Reach : uint8_t {
    kContent,    // a page's content
    kResources,  // a page's resources
    kPage,       // a page's other attributes
    kAnnot,      // a page's non-widget annotation
    kValue,      // a field's value
    kAppearance, // a field's widget appearance
    kField,      // a field's or widget's other entries
    kCatalogue,  // the catalogue
    kForm,       // the form dictionary
};
struct Reacher {
    Reach what;
    size_t page = 0;   // the first page that reaches it, for the page classes
    std::string field; // the field, for the field classes
    bool operator<(const Reacher& o) const {
        return std::tie(what, field) < std::tie(o.what, o.field);
    }
};

// For each object number of `wanted`: what of doc reaches it.
std::map<uint32_t, std::set<Reacher>> ReachersOf(tarv::pdf::Document& doc,
                                                 const std::set<uint32_t>& wanted);

// Object num itself, with references written as numbers.
CanonText ShallowText(const std::shared_ptr<tarv::pdf::Document>& doc, uint32_t num,
                      StreamPlaces& places);

} // namespace tarv::host::sig
