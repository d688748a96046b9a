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

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace pellanor {

struct KeptPvxChunks; // model/xml/pvx_file.h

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

// What an operation on a label changed; a listener gets one notice per
// operation (or per batch, see CLabelModel::ChangeBatch).
enum LabelChange : unsigned {
    LABEL_CHANGED_COMPONENTS = 1u << 0, // components added, deleted, edited, linked or evaluated
    LABEL_CHANGED_SELECTION = 1u << 1,
    LABEL_CHANGED_PAGE = 1u << 2, // the page record
    LABEL_CHANGED_PRINT_SETTINGS = 1u << 3,
    LABEL_CHANGED_CONNECTIONS = 1u << 4, // the connection list or a connection's record position
    LABEL_CHANGED_PICTURES = 1u << 5, // the page pictures
    LABEL_CHANGED_MODIFIED = 1u << 6,
    LABEL_CHANGED_UNDO_STATE = 1u << 7, // what can be undone or redone
};

// A component's number within its label: from 1, never given to another
// component, so that it still names a deleted component in a notice and in
// the undo list (a component that an undo re-creates takes back its own).
// 0 names none.
using ComponentId = std::uint32_t;

// What the label's undo list (model/label_undo.h) allows now, and where it
// stands: the stamp of the newest operation not undone, 0 at the start.
struct UndoState {
    bool canUndo = false;
    bool canRedo = false;
    std::uint64_t position = 0;

    bool operator==(const UndoState&) const = default;
};

struct LabelChanges {
    unsigned what = 0; // LabelChange bits
    // The components touched (added, deleted, edited, selected or
    // unselected), each once, in the order they were touched.
    std::vector<ComponentId> components;

    bool Has(LabelChange change) const { return (what & change) != 0; }
};

// The one listener of a label model (the label document of a view).
class LabelModelListener {
public:
    virtual ~LabelModelListener() = default;
    virtual void LabelModelChanged(const LabelChanges& changes) = 0;
};

// The view's pixels per millimetre at its zoom, which new components are
// drawn at.
struct ViewScale {
    float x = 4.0f;
    float y = 4.0f;
};

using PageImageList = std::array<std::vector<std::uint8_t>, kPageImageCount>;

class CLabelModel {
public:
    // A new label: the default page of CPage and the print settings a
    // new label starts with (MakeDefaultPrintSettings with the
    // configuration's counts, compression, sensor and remember flags).
    CLabelModel();
    ~CLabelModel();
    CLabelModel(const CLabelModel&) = delete;
    CLabelModel& operator=(const CLabelModel&) = delete;

    // The listener told after each operation; null clears it. The caller
    // keeps it alive while it is set.
    void SetListener(LabelModelListener* listener) { m_listener = listener; }

    // Groups the operations of its lifetime into one notice (nested batches
    // give one notice at the end of the outermost).
    class ChangeBatch {
    public:
        explicit ChangeBatch(CLabelModel& label) : m_label(label) { ++m_label.m_batchDepth; }
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;

    private:
        CLabelModel& m_label;
    };

    // Components, in drawing order.
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    CComponentManager* Component(int index) const { return m_components.at(index).get(); }
    std::vector<CComponentManager*> Components() const;
    // The component's id in this label (0 for one that is not in it), and
    // the component of an id (null when deleted or unknown).
    ComponentId IdOf(const CComponentManager* manager) const;
    CComponentManager* FindComponent(ComponentId id) const;
    // The drawing-order index of a component (-1 when not in the label).
    int IndexOf(ComponentId id) const;
    // Appends a manager the caller made (it belongs to the label from then on).
    CComponentManager* AppendComponent(std::unique_ptr<CComponentManager> manager);
    // Puts a component that an undo or redo re-created back under the id it
    // had, at index in the drawing order (the top when past it); null (and
    // the manager dropped) when the id was never given out or is in use.
    CComponentManager* ReviveComponent(std::unique_ptr<CComponentManager> manager, ComponentId id, int index);

    // The selection, in the order of selecting.
    const ComponentManagerList& Selection() const { return m_selection; }
    void Select(CComponentManager* manager);
    void ClearSelection();
    // Makes list (components of the label, each once) the selection,
    // numbered 1, 2, ... in its order; every other component gets 0.
    void SetSelection(const ComponentManagerList& list);
    // Moves a component of the label to index in the drawing order (the top
    // when past the end).
    void MoveComponent(CComponentManager* m, int index);

    // New components at (x, y) mm, drawn at the view scale and encoded for
    // the label's dots per mm; each is selected and appended to the
    // component list and the selection. A text shows text 40047, a barcode
    // "12345678".
    CComponentManager* AddText(float x, float y, ViewScale scale = {});
    CComponentManager* AddBarcode(float x, float y, ViewScale scale = {});
    CComponentManager* AddLine(float x, float y, ViewScale scale = {});
    CComponentManager* AddBox(float x, float y, ViewScale scale = {});
    CComponentManager* AddEllipse(float x, float y, ViewScale scale = {});
    CComponentManager* AddPicture(float x, float y, ViewScale scale = {});
    CComponentManager* AddRfid(float x, float y, ViewScale scale = {});
    // A new component of a kind at (0, 0) with its defaults, appended but not
    // selected (the label readers fill it from a file); null for an unknown
    // kind.
    CComponentManager* AddComponentOfKind(ComponentKind kind);
    // Tells the listener that the caller changed a component of the label
    // through its manager (attributes pushed, sources replaced).
    void ComponentEdited(CComponentManager* manager);

    // Content links (see model/component_factory.h). LinkObjectSources
    // rebuilds the links of M by name and by link: a link that would make a
    // component take its content from itself, directly or through others, is
    // refused and its source's link set to 0. A caller that knows no
    // component of the label has an object source says so with
    // othersMayName false: then the other components are not searched for
    // sources that name M.
    void LinkObjectSources(CComponentManager* m, bool othersMayName = true);
    // Links every component of a label just read, in one pass: each object
    // source takes the last text or barcode of its name in list order other
    // than its own component (as LinkObjectSources of every component in
    // list order gives), and links that form a loop (a damaged or hostile
    // file; a source naming its own component only is one too) are broken,
    // each loop once. Returns the number of links broken.
    int LinkAllObjectSources();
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
    // Unlinks a component of the label from the components it takes content
    // from and from those that take content from it, and deletes it; those
    // are linked again (to another component of its name, if any) and
    // evaluated again.
    void DeleteComponent(CComponentManager* m);
    // Deletes a manager: one of this label is taken out of the lists first,
    // and no other component keeps a link to it.
    void DeleteManager(CComponentManager* m);
    // Empties the label: page pictures, components, selection.
    void ClearLabel();

    // The database connections. SetConnections releases the connections of
    // the old list whose handles the new one does not hold.
    const std::vector<DbConnectionRecord>& Connections() const { return m_connections; }
    void SetConnections(std::vector<DbConnectionRecord> connections);
    void AddConnection(const DbConnectionRecord& connection);
    // Forgets the connection list without releasing its handles: for a copy
    // of a label that shares its connections with the original.
    void DetachConnections() { m_connections.clear(); }

    // The page record (with its computed dots per mm) and its pictures.
    const CPage& Page() const { return m_page; }
    const PageAttribBlock& PageAttrib() const { return m_page.Attrib(); }
    // Takes a page record and recomputes the dots per mm.
    void SetPageAttrib(const PageAttribBlock& page);
    const PageImageList& PageImages() const { return m_pageImages; }
    void SetPageImage(PageImageIndex index, std::vector<std::uint8_t> bytes);

    const PrintSettingsBlock& PrintSettings() const { return m_printSettings; }
    void SetPrintSettings(const PrintSettingsBlock& settings);

    // ceil(DPI / 25.4), from a DPI of at least 1.
    int DotsPerMm() const { return m_dotsPerMm; }
    const QString& FilePath() const { return m_filePath; }
    void SetFilePath(const QString& path) { m_filePath = path; }
    // The preview and packed document of the XML label file the label was
    // read from, as label number index (from 0) of that file; saving the same
    // labels to the same document text again keeps them instead of drawing
    // and packing anew.
    void KeepFileChunks(std::shared_ptr<const KeptPvxChunks> chunks, std::size_t index)
    {
        m_keptChunks = std::move(chunks);
        m_keptChunksIndex = index;
    }
    const std::shared_ptr<const KeptPvxChunks>& KeptFileChunks() const { return m_keptChunks; }
    std::size_t KeptFileChunksIndex() const { return m_keptChunksIndex; }
    // Modified: the undo position differs from the one at the last
    // SetModified(0) (save, open, new label), or SetModified(1) (an edit that
    // records no undo) was called since. An edit that records undo only
    // pushes its record.
    int Modified() const { return m_modified; }
    void SetModified(int modified);
    // Set by the label's undo list after each change of it.
    const UndoState& GetUndoState() const { return m_undo; }
    void SetUndoState(const UndoState& state);

private:
    friend class ChangeBatch;
    CComponentManager* AddSelected(std::unique_ptr<CComponentManager> manager);
    CComponentManager* FindSourceComponent(const ObjectStruct& source) const;
    void Note(unsigned what, const CComponentManager* touched = nullptr);
    void NotePendingId(ComponentId id);
    void NoteAllComponents();
    void Flush();
    void UpdateModified();

    std::vector<std::unique_ptr<CComponentManager>> m_components;
    std::vector<ComponentId> m_ids; // beside m_components
    ComponentId m_lastId = 0;
    ComponentManagerList m_selection;
    std::vector<DbConnectionRecord> m_connections;
    CPage m_page;
    PageImageList m_pageImages;
    PrintSettingsBlock m_printSettings;
    int m_dotsPerMm = 0;
    QString m_filePath;
    std::shared_ptr<const KeptPvxChunks> m_keptChunks;
    std::size_t m_keptChunksIndex = 0;
    int m_modified = 0;
    UndoState m_undo;
    std::uint64_t m_savedPosition = 0;
    bool m_editedWithoutRecord = false;
    LabelModelListener* m_listener = nullptr;
    int m_batchDepth = 0;
    LabelChanges m_pending;
    std::unordered_set<ComponentId> m_pendingIds; // m_pending.components, for finding
};

// The print settings a new label starts with: MakeDefaultPrintSettings with
// the configuration's counts, compression, sensor and remember flags.
PrintSettingsBlock ConfiguredPrintSettings();

// Database values for data sources, read from the database library's
// connections (installed by every label model; a caller may install another).
std::shared_ptr<DatabaseValues> MakeRowvaneDatabaseValues();

} // namespace pellanor
