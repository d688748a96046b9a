#pragma once
// Labels with every component kind and every kind of data source, every
// field that the XML form carries set to a value of its own.
#include "model/xml/label_xml_document.h"

#include <vector>

namespace labelxml_test {

// One source of each kind 7 to 16, sub-record and common fields set.
pellanor::DataSourceList EverySourceKind();

pellanor::LabelXmlComponent SampleText();
pellanor::LabelXmlComponent SampleCodebar(std::int32_t symbology);
pellanor::LabelXmlComponent SamplePicture();
pellanor::LabelXmlComponent SampleBox();
pellanor::LabelXmlComponent SampleEllipse();
pellanor::LabelXmlComponent SampleLine();

// A label with one component of each kind, page pictures, print settings and
// two database connections.
pellanor::LabelXmlData SampleLabel();

pellanor::DbConnectionRecord SampleConnection(const char16_t* alias);

// Byte-wise equality of two trivially copyable records.
template <class Record>
bool SameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

} // namespace labelxml_test
