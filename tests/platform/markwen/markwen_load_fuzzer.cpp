// Parses any bytes as a document; what parses must print, load again and
// print the same, and answer path queries without harm.
#include "platform/markwen/markwen.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const XmlDoc doc = xml_load_buf(reinterpret_cast<const char*>(data), size);
    if (doc == 0)
        return 0;
    std::string printed;
    if (!xml_print_string(doc, &printed))
        std::abort();
    char value[64];
    xml_read(doc, "<Tovik><Pellanor><Label><Label1>", value, sizeof value);
    const XmlNode child = xml_firstchildnode(doc, "<Tovik><Pellanor>");
    if (child)
        xml_read_node_tag(doc, child, value, sizeof value);
    const XmlDoc again = xml_load_buf(printed.data(), printed.size());
    std::string reprinted;
    if (again == 0 || !xml_print_string(again, &reprinted) || reprinted != printed)
        std::abort();
    xml_free(again);
    xml_free(doc);
    return 0;
}
