/*
 * Builds the welcome dialog and turns a press on one of its icon labels into a number that can be
 * read once the dialog has closed. The constructor places the controls from one table and gives
 * them the same callback, which passes the control's id to OnChoice; there the id becomes the
 * stored choice and the dialog ends. Ending it from the keyboard bypasses OnChoice, so the stored
 * choice keeps its initial value.
 */
#include "app/first_startup_dlg.h"

#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"

#include <QKeyEvent>

namespace pellanor {

namespace {

// Dialog units of the dialog's 8-point font, in pixels.
QRect DialogUnits(int x, int y, int width, int height)
{
    // Integer division drops fractions: 19 units across become 57 / 2 = 28 pixels, and the 382 by
    // 154 dialog becomes 573 by 250.
    const auto dx = [](int units) { return units * 3 / 2; };
    const auto dy = [](int units) { return units * 13 / 8; };
    return { dx(x), dy(y), dx(width), dy(height) };
}

struct Choice {
    int id;
    int textId;
    int bitmapId;
    QRect place;
};

} // namespace

CDlgFirstStartup::CDlgFirstStartup(QWidget* parent)
    : QDialog(parent), m_open(this), m_newLabel(this), m_newTemplate(this), m_quit(this)
{
    setWindowTitle(Lang_Text(pellanor::kTextWelcomeTitle));
    setObjectName(QStringLiteral("dlg_486"));
    setFixedSize(DialogUnits(0, 0, 382, 154).size());

    const std::pair<CCtlIconLabel*, Choice> choices[] = {
        { &m_newLabel, { 1249, 33000, 498, DialogUnits(19, 15, 254, 31) } },
        { &m_newTemplate, { 1252, 33007, 501, DialogUnits(21, 114, 52, 31) } },
        { &m_open, { 1250, 33001, 497, DialogUnits(19, 56, 254, 35) } },
        { &m_quit, { 1257, 33002, 499, DialogUnits(249, 103, 99, 31) } },
    };
    for (const auto& [control, choice] : choices) {
        control->setGeometry(choice.place);
        control->SetBitmaps(50, 50, choice.bitmapId, choice.bitmapId, choice.bitmapId);
        control->SetLayout(1);
        control->Attach(choice.id, this, Lang_Text(choice.textId), [this](QWidget*, int id) { OnChoice(id); });
    }
    // Set up like the others, but never shown.
    m_newTemplate.hide();
}

void CDlgFirstStartup::OnChoice(int id)
{
    switch (id) {
    case 1249:
        m_choice = 1;
        done(Accepted);
        break;
    case 1250:
        m_choice = 2;
        done(Accepted);
        break;
    case 1252:
        m_choice = 3;
        done(Accepted);
        break;
    case 1257:
        m_choice = 0;
        done(Rejected);
        break;
    default: break;
    }
}

void CDlgFirstStartup::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog as its OK would, with no choice made.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The result is Accepted although m_choice is still -1, so the dialog's result alone does
        // not tell that something was chosen.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pellanor
