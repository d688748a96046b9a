#pragma once
// The pictures tab of page setup: the background picture with its margins
// and the choice to leave it out of printing, and the four border pictures
// (their values are kept and stored back; the tab shows the background only).
#include "common/records/page_attrib_block.h"
#include "widgets/controls/property_host.h"

#include <array>
#include <cstdint>
#include <vector>

class CSpinEditEx;
class QCheckBox;
class QPushButton;

namespace pellanor {
// The five page pictures (background, left, right, top, bottom border), each
// the bytes of a picture file or empty.
using PagePictureSet = std::array<std::vector<std::uint8_t>, 5>;

// Reads a whole picture file into slot, replacing it only when the file was
// read to its end and is not empty; true when the slot was replaced.
bool ReadPictureFile(const QString& path, std::vector<std::uint8_t>& slot);
} // namespace pellanor

class CDlgChildPagePattern : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildPagePattern(QWidget* parent = nullptr);

    // The page record and the pictures beside it, edited in place; set before Init.
    void SetPageAttrib(pellanor::PageAttribBlock* page, pellanor::PagePictureSet* pictures);
    void Init();

    CSpinEditEx* Field(int controlId) const;
    // Asks for a picture file for a slot (0 background, 1 to 4 the borders).
    void ChoosePicture(int slot);

private:
    void OnHaveBackground(bool ticked);
    void OnHaveBorder(int border, bool ticked);
    void OnFieldChanged(int id);
    void StepField(int id, int delta);
    float* RecordField(int index) const;

    pellanor::PageAttribBlock* m_page = nullptr;
    pellanor::PagePictureSet* m_pictures = nullptr;
    std::array<CSpinEditEx*, 12> m_fields {};
    QCheckBox* m_haveBackground;
    QCheckBox* m_notPrint;
    QPushButton* m_chooseBackground;
    std::array<QCheckBox*, 4> m_haveBorder {};
    std::array<QPushButton*, 4> m_chooseBorder {};
};
