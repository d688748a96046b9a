#pragma once
// The data of one label and every operation on it that needs no window: the
// component list (first drawn first, that is bottom-most), the selection, the
// database connections, the page record with its pictures, the print
// settings, the dots per millimetre, the label's own file path, the modified
// flag, and the content links between components. The label view owns one
// and forwards its operations; the print thread and the file code work on it
// without a window.
#include "common/records/db_connection_record.h"
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"
#include "model/component_factory.h"
#include "platform/feedwel/feedwel.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor {

// Indexes of the page pictures.
enum PageImageIndex : int {
    PAGE_IMAGE_BACKGROUND = 0,
    PAGE_IMAGE_LEFT_LACE = 1,
    PAGE_IMAGE_RIGHT_LACE = 2,
    PAGE_IMAGE_TOP_LACE = 3,
    PAGE_IMAGE_BOTTOM_LACE = 4,
};
inline constexpr int kPageImageCount = 5;

// The text id of a new text's content.
inline constexpr int kNewTextContentId = 40047;

class CLabelModel {
public:
    CLabelModel();
    ~CLabelModel();
    CLabelModel(const CLabelModel&) = delete;
    CLabelModel& operator=(const CLabelModel&) = delete;

    // Components, in drawing order.
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    CComponentManager* Component(int index) const { return m_components.at(index).get(); }
    std::vector<CComponentManager*> Components() const;
    // Appends a manager the caller made (it belongs to the label from then on).
    CComponentManager* AppendComponent(std::unique_ptr<CComponentManager> manager);

    // The selection, in the order of selecting.
    const ComponentManagerList& Selection() const { return m_selection; }
    void Select(CComponentManager* manager);
    void ClearSelection();

    // New components at (x, y) mm, drawn at the view scale and encoded for
    // the label's dots per mm; each is selected and appended to the
    // component list and the selection. A text shows text 40047, a barcode
    // "12345678".
    CComponentManager* AddText(float x, float y);
    CComponentManager* AddBarcode(float x, float y);
    CComponentManager* AddLine(float x, float y);
    CComponentManager* AddBox(float x, float y);
    CComponentManager* AddEllipse(float x, float y);
    CComponentManager* AddPicture(float x, float y);
    CComponentManager* AddRfid(float x, float y);
    // A new component of a kind at (0, 0) with its defaults, appended but not
    // selected (the label readers fill it from a file); null for an unknown
    // kind.
    CComponentManager* AddComponentOfKind(ComponentKind kind);

    // Content links (see model/component_factory.h). LinkObjectSources
    // rebuilds the links of M by name and by link: a link that would make a
    // component take its content from itself, directly or through others, is
    // refused and its source's link set to 0.
    void LinkObjectSources(CComponentManager* m);
    // The texts and barcodes that may serve M as object sources (none for
    // other kinds): every other one that does not already take content from
    // M, directly or through others.
    void FindAllowDepended(CComponentManager* m, ComponentManagerList& out) const;
    // Gives every database source of M the handle of the first connection of
    // the label with the same name (0 when none).
    void BindDatabaseSources(CComponentManager* m);
    // Evaluates M and everything that takes content from it.
    void UpdateContent(CComponentManager* m);
    // Evaluates every component again and hands it to the engine.
    void RefreshContents();
    // Moves every connection to its next record and steps every component's
    // data sources.
    void AdvanceRecords();
    // 0 when the current database record must not be printed: a text or
    // barcode whose first source is a database field shows "<空>"; else 1.
    int CanPrintRecord() const;
    // Unlinks and deletes every selected component.
    void DeleteSelection();
    // Deletes a manager: one of this label is taken out of the lists first,
    // and no other component keeps a link to it.
    void DeleteManager(CComponentManager* m);
    // Empties the label: page pictures, components, selection.
    void ClearLabel();

    // Label data.
    std::vector<DbConnectionRecord>& Connections() { return m_connections; }
    const std::vector<DbConnectionRecord>& Connections() const { return m_connections; }
    CPage& Page() { return m_page; }
    const CPage& Page() const { return m_page; }
    PageAttribBlock& PageAttrib() { return m_page.Attrib(); }
    const PageAttribBlock& PageAttrib() const { return m_page.Attrib(); }
    // Takes a page record and recomputes the dots per mm.
    void SetPageAttrib(const PageAttribBlock& page);
    std::array<std::vector<std::uint8_t>, kPageImageCount>& PageImages() { return m_pageImages; }
    const std::array<std::vector<std::uint8_t>, kPageImageCount>& PageImages() const { return m_pageImages; }
    PrintSettingsBlock& PrintSettings() { return m_printSettings; }
    const PrintSettingsBlock& PrintSettings() const { return m_printSettings; }
    // ceil(DPI / 25.4), from a DPI of at least 1.
    int DotsPerMm() const { return m_dotsPerMm; }
    void UpdateDotsPerMm() { m_dotsPerMm = PageDotsPerMm(m_page.Attrib()); }
    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& path) { m_filePath = path; }
    int Modified() const { return m_modified; }
    void SetModified(int modified) { m_modified = modified; }
    // The view's pixels per millimetre at the current zoom.
    void SetViewScale(float scaleX, float scaleY);
    float ViewScaleX() const { return m_scaleX; }
    float ViewScaleY() const { return m_scaleY; }
    // The device context handed to the engine's creation calls.
    LabelContext Context() { return &m_context; }

private:
    CComponentManager* AddSelected(std::unique_ptr<CComponentManager> manager);
    CComponentManager* FindSourceComponent(const ObjectStruct& source) const;

    std::vector<std::unique_ptr<CComponentManager>> m_components;
    ComponentManagerList m_selection;
    std::vector<DbConnectionRecord> m_connections;
    CPage m_page;
    std::array<std::vector<std::uint8_t>, kPageImageCount> m_pageImages;
    PrintSettingsBlock m_printSettings{};
    int m_dotsPerMm = 0;
    QString m_filePath;
    int m_modified = 0;
    float m_scaleX = 4.0f;
    float m_scaleY = 4.0f;
    QImage m_contextImage{1, 1, QImage::Format_ARGB32_Premultiplied};
    QPainter m_context{&m_contextImage};
};

// Database values for data sources, read from the database library's
// connections (installed by every label model; a caller may install another).
std::shared_ptr<DatabaseValues> MakeRowvaneDatabaseValues();

} // namespace pellanor
