// Pellanor's entry point: opens the settings, chooses the interface language
// and shows the main window maximised.
#include "common/app_folder.h"
#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"
#include "printing/page_setting_dialog.h"
#include "shell/main_frame.h"
#include "shell/signal_close.h"
#include "shell/skelvane_app.h"
#include "shell/widget_prompts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLocale>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellanor"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    pellanor::Cfg_Open(QStringLiteral("Qvz"), pellanor::Cfg_DefaultFilePath());
    // Only the exact locale zh_CN selects Chinese; zh_TW, for one, gets English.
    const QString language = QLocale::system().name() == QLatin1String("zh_CN") ? QStringLiteral("Chinese")
                                                                                 : QStringLiteral("English");
    Lang_LoadLanguage(language);
    pellanor::InstallQtTranslations(language);

    // Declared outside the block below, so the prompts outlive the application object that may use
    // them.
    pellanor::WidgetPrompts prompts;
    pellanor::SetUiPrompts(&prompts);

    int exitCode = 0;
    {
        // The inner block destroys the application object before the prompts are withdrawn and the
        // settings closed.
        pellanor::CSkelvaneApp app;
        // The hook is set before the main window is built and the event loop runs, so it is in
        // place for the first command.
        app.DialogHooks().pageSetup = [](pellanor::PageAttribBlock& page) {
            return pellanor::RunPageSetup(nullptr, page);
        };
        pellanor::CMainFrame* frame = app.CreateMainFrame(language);
        const QStringList faces = QFontDatabase::families();
        app.SetFontNames(faces);
        frame->AddFontNames(faces);
        frame->showMaximized();
        pellanor::CloseOnTerminationSignals(frame);
        exitCode = QApplication::exec();
    }
    // The registered pointer refers to a local of main, so it is cleared before that local goes.
    pellanor::SetUiPrompts(nullptr);
    pellanor::Cfg_Close();
    return exitCode;
}
