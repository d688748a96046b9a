#pragma once
// One Markwen document owned by a test, and helpers to look inside it.
#include "platform/markwen/markwen.h"

#include <string>

namespace labelxml_test {

class Doc {
public:
    Doc() : handle_(xml_create()) { }
    explicit Doc(XmlDoc handle) : handle_(handle) { }
    ~Doc()
    {
        if (handle_)
            xml_free(handle_);
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    operator XmlDoc() const { return handle_; }

private:
    XmlDoc handle_;
};

// The value text of the element at path; "(missing)" when there is none.
inline std::string ValueAt(XmlDoc doc, const std::string& path)
{
    char* text = nullptr;
    if (!xml_readtext(doc, path.c_str(), &text) || !text)
        return "(missing)";
    std::string value = text;
    delete[] text;
    return value;
}

inline std::string Printed(XmlDoc doc)
{
    std::string text;
    xml_print_string(doc, &text);
    return text;
}

// The document printed and parsed again, as a file round trip does it.
inline XmlDoc Reloaded(XmlDoc doc)
{
    const std::string text = Printed(doc);
    return xml_load_buf(text.data(), text.size());
}

} // namespace labelxml_test
