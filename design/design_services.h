#pragma once
// What the design surface and the property dialogs ask of the application:
// status texts, the font boxes, the undo and selection state, the font lists.
// The application installs its implementation at start-up; until then (and in
// library tests) a default that does nothing answers.
#include "common/records/attrib_records.h"

#include <QString>
#include <QStringList>

class QAction;

namespace pellanor {

class DesignServices {
public:
    virtual ~DesignServices() = default;

    // Status line: pointer position in millimetres, and the last paint time.
    virtual void SetCursorPosText(float xMm, float yMm) { (void)xMm, (void)yMm; }
    virtual void SetPaintTimeText(int milliseconds) { (void)milliseconds; }

    // The font boxes and style buttons follow the selection: enable 0 disables
    // them and clears the style check marks.
    virtual void UpdateFontControls(int enable, const LOGFONTW& font, int dpi) { (void)enable, (void)font, (void)dpi; }
    // The face and size the user chose in the font boxes.
    virtual QString CurrentFontName() const { return {}; }
    virtual QString CurrentFontSizeText() const { return {}; }
    // The TrueType faces the property dialogs offer.
    virtual QStringList GetFontNames() const { return {}; }
    // The printer's bitmap font shown under name in the font-name box: true
    // with its engine name and its height in dots.
    virtual bool FindPrinterFont(const QString& name, QString* engineName, int* heightDots) const
    {
        (void)name, (void)engineName, (void)heightDots;
        return false;
    }
    // Refills the font-size box for a font (bitmapFont 1: a printer font).
    virtual void ShowSizesForFont(int bitmapFont, const QString& name, int dpi)
    {
        (void)bitmapFont, (void)name, (void)dpi;
    }

    virtual void SetSelectionCount(int count) { (void)count; }
    virtual void SetUndoEnabled(int enabled) { (void)enabled; }
    virtual void SetRedoEnabled(int enabled) { (void)enabled; }

    // The main window's action of a command id, for the label view's context
    // menu (cut 32819, copy 32820, paste 32821); null without one.
    virtual QAction* CommandAction(int id) const
    {
        (void)id;
        return nullptr;
    }

    // Progress notes of long operations; the application may ignore them.
    virtual void Trace(const char* text) { (void)text; }
};

// The services in use (never null).
DesignServices& Services();
// Installs services (null restores the default); the caller keeps ownership.
void SetDesignServices(DesignServices* services);

} // namespace pellanor
