#pragma once
// Helpers of the editing tests: a placed 72 x 76 mm label in a shown view,
// components made at known places, client points of label millimetres,
// services and a dialog hook that record what they were asked.
#include "design/design_services.h"
#include "design/dialog_hooks.h"
#include "design/label_view.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace design_test {

// Services that remember what the view told and answer the font boxes.
class RecordingServices final : public pellanor::DesignServices {
public:
    void UpdateFontControls(int enable, const pellanor::LOGFONTW& font, int dpi) override
    {
        fontEnabled = enable;
        lastFont = font;
        lastDpi = dpi;
    }
    QString CurrentFontName() const override { return fontName; }
    QString CurrentFontSizeText() const override { return fontSizeText; }
    bool FindPrinterFont(const QString& name, QString* engineName, int* heightDots) const override
    {
        if (name != QStringLiteral("TSS24"))
            return false;
        *engineName = QStringLiteral("TSS24.BF2");
        *heightDots = 24;
        return true;
    }
    void ShowSizesForFont(int bitmapFont, const QString& name, int dpi) override
    {
        sizesShownFor = QStringLiteral("%1:%2:%3").arg(bitmapFont).arg(name).arg(dpi);
    }
    void SetSelectionCount(int count) override { selectionCount = count; }

    QString fontName;
    QString fontSizeText;
    int fontEnabled = -1;
    pellanor::LOGFONTW lastFont {};
    int lastDpi = -1;
    int selectionCount = -1;
    QString sizesShownFor;
};

// A shown view with the default 72 x 76 mm label placed in 800 x 600, the
// process-wide default text size reset, recording services and no dialog
// hook; everything restored at the end.
class EditingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The client point of a label point in millimetres.
    QPoint At(float xMm, float yMm) const;
    // A box (or ellipse) of the given size, not selected.
    pellanor::CComponentManager* Box(
        float x, float y, float w, float h, pellanor::ComponentKind kind = pellanor::KIND_BOX);
    // A line from (x1, y1) to (x2, y2), not selected.
    pellanor::CComponentManager* Line(float x1, float y1, float x2, float y2);
    // A text with a typed content, not selected.
    pellanor::CComponentManager* Text(float x, float y, const QString& content);
    // The selection's components as indexes of the drawing order.
    std::vector<int> SelectionIndexes() const;
    // The label's left and top edges of a component in millimetres.
    QPointF TopLeft(pellanor::CComponentManager* m) const;
    // A left click with modifiers (press and release, no movement).
    void Click(QPoint client, Qt::KeyboardModifiers modifiers = {});
    // A left drag from one client point to another in steps.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 4);
    // The press, release, double click and release of a left double click.
    void DoubleClick(QPoint client);
    void Key(int key, Qt::KeyboardModifiers modifiers = {});

    std::unique_ptr<pellanor::CLabelView> view;
    RecordingServices services;
    pellanor::LabelDialogHooks savedHooks;
    int hookCalls = 0;
};

} // namespace design_test
