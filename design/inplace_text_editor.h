#pragma once
// The in-place text editor: one edit box per label view, shown over a
// selected text whose content is one typed text, in the text's own font but
// never turned. Every keystroke becomes the text's content at once.
#include "common/records/attrib_records.h"

#include <QLineEdit>

namespace pellanor {

class CInputTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit CInputTextBox(QWidget* parent = nullptr);

    // A font from the engine's record, pixelsPerMm the view's scale: the box
    // shows the text at the size it has on the canvas (upright).
    void SetLogFont(const LOGFONTW& font, float pixelsPerMm);

signals:
    // Enter was pressed: the box hides; the key goes on to the view.
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace pellanor
