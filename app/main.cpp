// Pellanor's entry point: the application object starts the program, the
// event loop runs until the main window is closed, and the application object
// ends it. Every way out ends with exit code 0.
#include "design/dialog_hooks.h"
#include "design/work_area_view.h"
#include "print_dialogs/dlg_download_template.h"
#include "print_dialogs/dlg_printer_app_update.h"
#include "print_dialogs/page_setting_dialog.h"
#include "print_dialogs/print_command.h"
#include "properties/attrib_dialogs.h"
#include "properties/db_settings.h"
#include "properties/keyboard_input_dialog.h"
#include "app/main_frame.h"
#include "app/open_label/dlg_load_label.h"
#include "app/signal_close.h"
#include "app/skelvane_app.h"
#include "app/widget_prompts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A save past the file-size limit fails and is reported; the program
    // and its other windows go on.
    pellanor::IgnoreFileSizeLimitSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellanor"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    pellanor::WidgetPrompts prompts;
    pellanor::SetUiPrompts(&prompts);
    {
        pellanor::CSkelvaneApp app;
        app.DialogHooks().pageSetup
            = [](pellanor::PageAttribBlock& page) { return pellanor::RunPageSetup(nullptr, page); };
        // Every document window holds a work area of the design surface.
        app.SetWorkAreaFactory(
            [](QWidget* parent) -> pellanor::CWorkAreaBase* { return pellanor::CWorkAreaView::CreateObject(parent); });
        pellanor::LabelHooks().pageSetup = [](pellanor::LabelPageSetup& setup, QWidget* parent) {
            pellanor::PageSetupResult result;
            if (!pellanor::RunPageSetup(parent, setup.page, &setup.pictures, &setup.connections, &result))
                return false;
            setup.applyToAll = result.applyToAll;
            return true;
        };
        app.DialogHooks().openLabel = [](QString& path, int& fromTemplateLibrary) {
            return ChooseLabelFile(nullptr, path, fromTemplateLibrary);
        };
        pellanor::LabelHooks().databaseSettings = [](pellanor::CLabelModel& label, QWidget* parent) {
            return pellanor::EditDatabaseSettings(label, parent);
        };
        pellanor::LabelHooks().downloadTemplate = pellanor::RunDownloadTemplateDialog;
        pellanor::LabelHooks().printerUpgrade = pellanor::RunPrinterUpgradeDialog;
        pellanor::LabelHooks().print = &pellanor::RunPrintCommand;
        pellanor::LabelHooks().editAttrib = pellanor::RunAttribDialog;
        // Keyboard data sources are asked for before each printed page.
        InstallKeyboardInputDialog(true);
        // A terminate request during the start-up has closed the main window
        // already: no event loop is run for it.
        if (app.InitInstance(QApplication::arguments().mid(1)) == pellanor::CSkelvaneApp::StartResult::Run
            && !pellanor::EndedOnTerminationSignal())
            QApplication::exec();
        app.ExitInstance();
        InstallKeyboardInputDialog(false);
    }
    pellanor::SetUiPrompts(nullptr);
    return 0;
}
