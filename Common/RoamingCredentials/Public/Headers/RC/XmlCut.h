// Elements cut out of received XML text exactly as they came, so that what a server signed
// still verifies; and the text a context's objects are being read from.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/MemBlob.h>

#include <string_view>

struct soap;

namespace RC {

// The bytes of the first element {ns}local of xml (with attribute idAttr equal to idValue
// when idAttr is given), with declarations added for the namespaces in scope that it uses
// but does not declare itself.  Empty when there is none.
HxUtil::CMemBlob CutElement(std::string_view xml, std::string_view ns, std::string_view local,
                            const char* idAttr = nullptr, std::string_view idValue = {});

// xml without a leading XML declaration and the white space after it, to stand inside
// another element.
std::string_view WithoutXmlDeclaration(std::string_view xml);

// The value of attribute name in the first start tag of xml, entities resolved; empty when absent.
HxUtil::STLBasicString FirstTagAttribute(std::string_view xml, std::string_view name);

// While it lives, objects built in context may take their elements from text (not owned).
class ReadingFrom {
public:
    ReadingFrom(soap* context, const HxUtil::IConstMem& text);
    ~ReadingFrom();
    ReadingFrom(const ReadingFrom&) = delete;
    ReadingFrom& operator=(const ReadingFrom&) = delete;

private:
    soap* context_;
    const HxUtil::IConstMem* previous_;
};

// The text the context's objects are being read from, or null.
const HxUtil::IConstMem* ReadSource(soap* context);

// While it lives, the context's transport keeps the body of each answer it receives;
// Take hands over the last one (empty when none) and forgets it.
class KeepingAnswers {
public:
    explicit KeepingAnswers(soap* context);
    ~KeepingAnswers();
    KeepingAnswers(const KeepingAnswers&) = delete;
    KeepingAnswers& operator=(const KeepingAnswers&) = delete;
    HxUtil::CMemBlob Take();

private:
    soap* context_;
};

} // namespace RC
