#pragma once
// CDlgImageAttrib: the dialog of a picture component: where the picture
// comes from (an image embedded in the label or a linked file; a variable
// picture keeps its kind but is not offered, as nothing gives it a picture
// yet) and how it is sized, its position and its general settings. The
// last picture file chosen is remembered in "PicPath.ini" (its full path in
// UTF-16LE, no byte-order mark, no terminator), where both choosers start.
// A file that cannot be read or decoded is refused with a message and the
// picture keeps its image and file name.
#include "model/managers.h"
#include "properties/attrib_dialog_base.h"

class CDlgChildNormal;
class CDlgChildPosition;
class CSpinEditEx;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace picture_path {
// The remembered path's file: "PicPath.ini" in the program's data folder.
QString StoreFile();
// Writes path (atomically); false with a reason on failure.
bool Remember(const QString& path, QString* error = nullptr);
// The folder the picture choosers start in: the remembered path up to its
// last separator, else the folder "pic" of the program's data folder.
QString StartFolder();
} // namespace picture_path

// The percentage field's text of a size over an original size: the whole
// percentage, or empty when there is no original size.
QString PercentageText(float size, int original);

class CDlgChildImageSource : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildImageSource(pellanor::CPictureManager* manager, QWidget* parent = nullptr);
    void Load() override;

    QComboBox* TypeList() const { return m_type; }
    QPushButton* ChooseLinkedButton() const { return m_chooseLinked; }
    QPushButton* ChooseEmbeddedButton() const { return m_chooseEmbedded; }

private:
    void LayOut(int kind);
    void OnScaleMode(int mode);
    // Width and height editable only to fit the box, the percentages only
    // to scale; neither for the picture's own size.
    void EnableSizeFields(int mode);
    // The size fields and percentages from the record.
    void ShowSize();
    // Takes the chosen image's pixel size into the record and shows the
    // frame it gives at once, not only after OK.
    void TakeImageSize(const std::vector<std::uint8_t>& png);
    // Asks for a picture file and loads it; linked also makes it the
    // picture's file name.
    void ChooseFile(bool linked);

    pellanor::CPictureManager* m_manager;
    QComboBox* m_type;
    QLineEdit* m_fileName;
    QPushButton* m_chooseLinked;
    QPushButton* m_chooseEmbedded;
    QRadioButton* m_scaleModes[3];
    CSpinEditEx* m_width;
    CSpinEditEx* m_height;
    CSpinEditEx* m_widthPercent;
    CSpinEditEx* m_heightPercent;
    // Controls of each source kind; a variable picture has none.
    QList<QWidget*> m_embeddedControls;
    QList<QWidget*> m_linkedControls;
};

// The picture processing settings; it has no tab and stays hidden. Only the
// colour choice is stored.
class CDlgChildImageProcess : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildImageProcess(pellanor::CPictureManager* manager, QWidget* parent = nullptr);
    void Load() override;

private:
    pellanor::CPictureManager* m_manager;
    QRadioButton* m_colour;
    QRadioButton* m_blackWhite;
};

class CDlgImageAttrib : public CAttribDialog {
    Q_OBJECT
public:
    explicit CDlgImageAttrib(pellanor::AttribEditContext& context);

    CDlgChildImageSource* SourcePage() const { return m_sourcePage; }
    CDlgChildImageProcess* ProcessPage() const { return m_processPage; }
    CDlgChildPosition* PositionPage() const { return m_positionPage; }
    CDlgChildNormal* GeneralPage() const { return m_generalPage; }

protected:
    void InitDialog() override;

private:
    CDlgChildImageSource* m_sourcePage = nullptr;
    CDlgChildImageProcess* m_processPage = nullptr;
    CDlgChildPosition* m_positionPage = nullptr;
    CDlgChildNormal* m_generalPage = nullptr;
};
