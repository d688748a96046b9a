/*
 * Builds page records and page setup dialogs for tests and drives their controls through Qt events
 * and signals. A test can pass a PlainPage to OpenDialog, use the small helpers to type, click or
 * choose, and then read back the field text or the record. Meanwhile RecordingPrompts notes what a
 * file chooser was asked for and answers it from a queue.
 */
#include "tests/print_dialogs/page_setup_support.h"

#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

using namespace pellanor;

PageAttribBlock PlainPage(float width, float height)
{
    // Zero-initialised, so whatever is not set below, such as margins, gaps between cells and
    // picture flags, starts at 0.
    PageAttribBlock page {};
    page.LabelSizeWidth = page.PageSizeWidth = page.PageSizeWidthPI = width;
    page.LabelSizeHeight = page.PageSizeHeight = page.PageSizeHeightPI = height;
    page.DPI = 203;
    page.Rows = page.Cols = 1;
    page.Speed = 4;
    page.Density = 8;
    page.PageType = 1;
    page.GapSize = 2;
    page.CutterNum = 1;
    page.LeftLaceWidth = page.RightLaceWidth = page.TopLaceHeight = page.BottomLaceHeight = 8;
    return page;
}

std::unique_ptr<CDlgPageSetting> OpenDialog(
    const PageAttribBlock& page, const PagePictureSet& pictures, const DbConnectionList& connections)
{
    auto dialog = std::make_unique<CDlgPageSetting>();
    dialog->SetPage(page, pictures);
    dialog->SetAdoAccessorList(connections);
    dialog->Init();
    return dialog;
}

QString RecordingPrompts::ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    (void)caption;
    folders.append(folder);
    filters.append(filter);
    // An empty queue answers like a cancelled chooser; otherwise each call uses up one path.
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

void Type(CSpinEditEx* field, const QString& text)
{
    field->Edit()->selectAll();
    QTest::keyClicks(field->Edit(), text);
}

void ClickUp(CSpinEditEx* field)
{
    QTest::mouseClick(field->findChild<QToolButton*>(QStringLiteral("spin_up")), Qt::LeftButton);
}

void ClickDown(CSpinEditEx* field)
{
    QTest::mouseClick(field->findChild<QToolButton*>(QStringLiteral("spin_down")), Qt::LeftButton);
}

void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so it is
    // sent by hand, even when index was already current.
    emit list->activated(index);
}

void ClickBox(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

bool InputEnabled(CSpinEditEx* field)
{
    return field->Edit()->isEnabled();
}

QString TextOf(CSpinEditEx* field)
{
    return field->GetText();
}
