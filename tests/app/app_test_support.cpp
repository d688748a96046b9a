/*
 * Builds the shell with work areas that log instead of acting, and lets a test script its answers.
 * ShellFixture installs the prompts and a factory, so each window the main frame opens holds a
 * RecordingWorkArea; calls of the shell then end up in the one list behind CallLog. Questions go
 * to ScriptedPrompts, which takes its answers from the front of a queue. The log and the installed
 * prompts are global, so only one fixture may live at a time.
 */
#include "tests/app/app_test_support.h"

#include "printing/job/usb_printers.h"

#include "platform/vocabra/vocabra.h"
#include "app/child_frame.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QSettings>
#include <QVBoxLayout>

using namespace pellanor;

QStringList& CallLog()
{
    static QStringList log;
    return log;
}

void ClearWorkspaceState()
{
    // Removing a group name removes the keys below it too. The temporary QSettings writes the
    // change out when it is destroyed at the end of the statement.
    QSettings(pellanor::MainWindowSettingsOrganization(), QStringLiteral("Pellanor"))
        .remove(QStringLiteral("MainWindow"));
}

RecordingWorkArea::RecordingWorkArea(QWidget* parent) : CWorkAreaBase(parent)
{
    auto* layout = new QVBoxLayout(this);
    labelView = new QLineEdit(this);
    labelView->setObjectName(QStringLiteral("label_view"));
    layout->addWidget(labelView);
}

void RecordingWorkArea::Record(const QString& call)
{
    // An entry keeps the title of the moment, so calls made before a window is named begin with a
    // bare colon.
    CallLog().append(title + QLatin1Char(':') + call);
}

void RecordingWorkArea::changeEvent(QEvent* event)
{
    CWorkAreaBase::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        Record(QStringLiteral("LanguageChange"));
}

int RecordingWorkArea::CanCloseLabels()
{
    // Logged even when nothing is asked, so a test can tell being asked to close from showing a
    // question.
    Record(QStringLiteral("CanCloseLabels"));
    if (!modified)
        return 1;
    switch (Prompts().AskYesNoCancel(Lang_Text(40048), QStringLiteral("Pellanor"))) {
    case UiPrompts::Answer::Cancel: return 0;
    case UiPrompts::Answer::No: return 1;
    case UiPrompts::Answer::Yes:
        if (!saveSucceeds)
            return 0;
        // A saved area counts as unmodified, so closing it again asks nothing.
        modified = false;
        return 1;
    }
    return 0;
}

void RecordingWorkArea::ShowPrinterModels(const std::vector<UsbPrinterInfo>& printers)
{
    // An empty list has no front element; it is logged as "Printers(0:)".
    const QString first = printers.empty() ? QString() : QString::fromUtf16(printers.front().model);
    Record(QStringLiteral("Printers(%1:%2)").arg(printers.size()).arg(first));
}

pellanor::LabelFileOpened RecordingWorkArea::OpenLabelFile(const QString& path, int mode)
{
    Record(QStringLiteral("OpenLabelFile(%1,%2)").arg(path).arg(mode));
    return opens;
}

void RecordingWorkArea::SetTitle(const QString& newTitle)
{
    // Stored before recording, so the entry already carries the new name, as in "Label1:SetTitle".
    title = newTitle;
    setWindowTitle(newTitle);
    Record(QStringLiteral("SetTitle"));
}

void RecordingWorkArea::SetPrintTemplate(int isTemplate)
{
    Record(QStringLiteral("SetPrintTemplate(%1)").arg(isTemplate));
}

void RecordingWorkArea::ApplyPage(const PageAttribBlock& page)
{
    appliedPage = page;
    Record(QStringLiteral("ApplyPage"));
}

UiPrompts::Answer ScriptedPrompts::AskYesNoCancel(const QString& text, const QString& caption)
{
    questions.append(caption + QLatin1Char('|') + text);
    if (answers.empty())
        return Answer::Cancel;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

bool KeySpy::eventFilter(QObject* watched, QEvent* event)
{
    (void)watched;
    // The Ctrl key's own press does not count.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control)
        ++presses;
    // False lets the key go on to the widget, so spying does not change what the key does.
    return false;
}

ShellFixture::ShellFixture(const QString& language)
{
    // The language comes first, so the windows are built with its texts. The log outlives a
    // fixture and must be emptied here.
    Lang_LoadLanguage(language);
    CallLog().clear();
    SetUiPrompts(&prompts);
    app = std::make_unique<CSkelvaneApp>();
    app->SetWorkAreaFactory([](QWidget* parent) { return new RecordingWorkArea(parent); });
    frame = app->CreateMainFrame(language);
    frame->resize(1200, 800);
    frame->show();
}

ShellFixture::~ShellFixture()
{
    // The windows go while the prompts are still installed; as a later member, prompts would
    // otherwise be destroyed before app.
    app.reset();
    SetUiPrompts(nullptr);
    Lang_LoadLanguage(QStringLiteral("English"));
}

RecordingWorkArea* ShellFixture::AddWorkArea(const QString& title)
{
    CChildFrame* child = frame->NewChild();
    // The cast holds because the factory set in the constructor makes nothing but
    // RecordingWorkArea.
    auto* area = static_cast<RecordingWorkArea*>(child->WorkArea());
    // Set directly, not through SetTitle, so that naming the window leaves no entry in the log.
    area->title = title;
    return area;
}

RecordingWorkArea* ShellFixture::Area(int index) const
{
    const QList<CChildFrame*> children = frame->Children();
    return index < children.size() ? static_cast<RecordingWorkArea*>(children[index]->WorkArea()) : nullptr;
}

int ShellFixture::ChildCount() const
{
    return static_cast<int>(frame->Children().size());
}
