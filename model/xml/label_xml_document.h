#pragma once
// The label XML document: the labels of one work area, each with its page
// record, print settings and components (attribute fields, content, data
// sources, picture bytes), written field by field below
// "<Tovik><Pellanor><Label><LabelN>" and read back component by component
// and source by source.
//
// The writers and readers work on LabelXmlData, a plain copy of what one
// label holds; the label model fills it before writing and takes it over
// after reading.
#include "common/records/attrib_records.h"
#include "common/records/data_source_record.h"
#include "common/records/db_connection_record.h"
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"
#include "platform/markwen/markwen.h"
#include "platform/markwen/xml_text_tree.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellanor {

// The five page pictures in the order of the page record: background, left,
// right, top and bottom lace. Each is a complete image file, or empty.
enum PagePicture {
    PAGE_PICTURE_BACKGROUND,
    PAGE_PICTURE_LEFT,
    PAGE_PICTURE_RIGHT,
    PAGE_PICTURE_TOP,
    PAGE_PICTURE_BOTTOM,
    PAGE_PICTURE_COUNT
};
using PagePictures = std::array<std::vector<std::uint8_t>, PAGE_PICTURE_COUNT>;

class CountBudget;
struct LabelFileBudget;

using XmlComponentRecord = std::variant<TextAttribBlock, CodebarAttribBlock, PictureAttribBlock, BoxAttribBlock,
    EllipseAttribBlock, LineAttribBlock>;

struct LabelXmlComponent {
    XmlComponentRecord record;
    std::u16string content; // text and barcode: written, never read back
    DataSourceList sources; // text and barcode
    PictureSourceBlock pictureSource {}; // picture; its Size follows image
    std::vector<std::uint8_t> image; // picture: the embedded image file

    ComponentKind Kind() const;
};

struct LabelXmlData {
    PageAttribBlock page {};
    PagePictures pagePictures;
    std::optional<PrintSettingsBlock> printSettings; // absent in files of older writers
    std::vector<LabelXmlComponent> components;
    // Where set, the components written are those this hands to write, in
    // order, each made as it is written (from a label model, none copied
    // before); components is then left alone.
    std::function<void(const std::function<void(const LabelXmlComponent&)>& write)> eachComponent;
    std::vector<DbConnectionRecord> connections; // stored in the label's trailer, not in the document
    // The document held more components or sources than a file may hold
    // (label_limits.h); what lay past the bound was not read.
    bool cut = false;
};

// The page fields that the configuration decides when a label is read from
// this form rather than the file.
struct PageConfigValues {
    std::int32_t speed = 0;
    std::int32_t density = 0;
    std::int32_t printMode1 = 0;
    std::int32_t pageType = 0;
    float referenceX = 0.0f;
    float referenceY = 0.0f;
};
// The values of the configuration store (Cfg_GetSpeed and its like).
PageConfigValues PageConfigValuesFromStore();
void ApplyPageConfigValues(const PageConfigValues& values, PageAttribBlock* page);

// One record kind at a time, at the node of label (and component, and
// source) number, each from 1.
void WritePageXml(XmlDoc doc, int label, const PageAttribBlock& page, const PagePictures& pictures);
// Missing fields read as 0. A picture keeps the bytes that decode, and its
// size field is set to their number.
void ReadPageXml(XmlDoc doc, int label, PageAttribBlock* page, PagePictures* pictures);

void WritePrintSettingsXml(XmlDoc doc, int label, const PrintSettingsBlock& settings);
// False (settings untouched) when the label has no print settings node.
bool ReadPrintSettingsXml(XmlDoc doc, int label, PrintSettingsBlock* settings);

// Writes the sources with numbers from 1 without gaps; a record whose kind is
// outside 7 to 16 is left out.
void WriteDataSourcesXml(XmlDoc doc, int label, int component, const DataSourceList& sources);
// Reads sources 1, 2, ... until one is missing, or until the budget (of the
// file being read; none: a file's bound for these alone) has no room for the
// next one; a source node of an unknown kind is skipped.
DataSourceList ReadDataSourcesXml(XmlDoc doc, int label, int component, CountBudget* budget = nullptr);

// A component of any kind the form carries, with its kind node first.
void WriteComponentXml(XmlDoc doc, int label, int component, const LabelXmlComponent& item);

// The record a component read from the document starts from: the record of
// a new component of the kind at 0, 0. The label model makes the component
// here and hands back its record; without one the engine's default records
// serve. Called only for a kind the document holds a complete node of.
using NewComponentRecord = std::function<XmlComponentRecord(ComponentKind kind)>;
XmlComponentRecord DefaultComponentRecord(ComponentKind kind);

// The component, when its node holds a kind this form knows; fields that are
// missing take the reader's defaults (numbers) or keep the new record's
// values (texts).
// Its sources are read within the budget, as ReadDataSourcesXml does.
std::optional<LabelXmlComponent> ReadComponentXml(XmlDoc doc, int label, int component,
    const NewComponentRecord& newRecord = {}, CountBudget* sourceBudget = nullptr);

// The whole label: page, print settings, then the components numbered from 1.
void WriteLabelXml(XmlDoc doc, int label, const LabelXmlData& data);
// The same into a text tree, which prints the same text and is quicker to
// write when the document is made in one go.
void WriteLabelXml(XmlTextTree& tree, int label, const LabelXmlData& data);
// Takes each component read from a label, in the document's order; what it
// leaves in the component is dropped.
using TakeComponent = std::function<void(LabelXmlComponent& component)>;

// 0 when label number label was read into *data (connections untouched), -1
// when the document has no such label (nothing changed). Components and
// sources past the room the budget (of the file being read; none: the label
// is held to a file's bounds on its own) has are not read (data->cut). With
// overrides the configuration's page values replace the file's. With take,
// the components go to it as they are read, none into data->components.
int ReadLabelXml(XmlDoc doc, int label, LabelXmlData* data, const PageConfigValues* overrides = nullptr,
    const NewComponentRecord& newRecord = {}, LabelFileBudget* budget = nullptr, const TakeComponent& take = {});

// Kind attribute of a barcode: two-dimensional for PDF417, QR Code and Data
// Matrix.
bool IsTwoDimensionalSymbology(std::int32_t symbology);

// A float as a whole number, truncated toward zero; NaN gives 0 and values
// beyond the int32 range its nearest end.
std::int32_t TruncateTowardZero(float value);

} // namespace pellanor
