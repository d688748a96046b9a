#pragma once
// CDlgPageSetting: the page setup dialog. It edits copies of one label's page
// record, its pictures and its database connections on four tabs (paper,
// layout, printer parameters, pictures) beside a live miniature of the sheet;
// the opener reads the copies back after OK.
#include "print_dialogs/picture_page.h"
#include "print_dialogs/printer_para_page.h"
#include "widgets/controls/property_host.h"

class CDlgChildPage;
class CDlgChildPageLayout;
class CDlgChildShape;
class CDlgChildPagePattern;
class CPreviewStatic;

class CDlgPageSetting : public CPropertyHost, public PageAttribHost {
    Q_OBJECT
public:
    // The opener's label view or none.
    explicit CDlgPageSetting(QWidget* parent = nullptr, void* owner = nullptr);

    // Before Init: the record and pictures to edit (copied in).
    void SetPage(const pellanor::PageAttribBlock& page, const pellanor::PagePictureSet& pictures = {});
    void SetAdoAccessorList(const DbConnectionList& list) { m_connections = list; }
    // Builds the pages over the copies; each page loads from the record, which
    // normalises it (whole millimetres, held limits, the radius rounded).
    void Init();
    int exec() override;

    // The label view that opened the dialog, or null.
    void* Owner() const { return m_owner; }
    pellanor::PageAttribBlock* GetPageAttrib() override { return &m_page; }
    pellanor::PagePictureSet& Pictures() { return m_pictures; }
    const DbConnectionList* GetAdoAccessorList() const { return &m_connections; }
    int IsApplyToAll() const;
    int IsTwoPart() const;

    CDlgChildPage* PaperPage() const { return m_paper; }
    CDlgChildPageLayout* LayoutPage() const { return m_layout; }
    CDlgChildPrinterPara* PrinterPage() const { return m_printer; }
    CDlgChildPagePattern* PicturePage() const { return m_pattern; }
    CDlgChildShape* ShapePage() const { return m_shape; }
    CPreviewStatic* Preview() const { return m_preview; }

protected:
    bool OnOK() override;
    // The preview's drawing buffer follows its size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void* m_owner;
    pellanor::PageAttribBlock m_page {};
    pellanor::PagePictureSet m_pictures;
    DbConnectionList m_connections;
    CPreviewStatic* m_preview;
    CDlgChildPage* m_paper;
    CDlgChildShape* m_shape;
    CDlgChildPageLayout* m_layout;
    CDlgChildPrinterPara* m_printer;
    CDlgChildPagePattern* m_pattern;
    bool m_ready = false;
};

namespace pellanor {

// What page setup hands back on OK.
struct PageSetupResult {
    int applyToAll = 0;
    int twoPart = 0;
};

// Runs page setup over a label's page, pictures and connections (either may
// be null); on OK they hold the user's choice and true is returned.
bool RunPageSetup(QWidget* parent, PageAttribBlock& page, PagePictureSet* pictures = nullptr,
    DbConnectionList* connections = nullptr, PageSetupResult* result = nullptr);

} // namespace pellanor
