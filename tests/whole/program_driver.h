// The driver linked into a test build of the program: it works the program's
// real windows with QtTest events along the path PELLANOR_DRIVE names, one
// step at a time. Each step waits, by polling, for the window it acts on; a
// step that does not come within the time allowed ends the program with exit
// code 3 and says which. With PELLANOR_DRIVE_SHOTS set, each step first saves
// the screen. Paths live in *_paths.cpp files and are listed in
// program_driver.cpp.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CSpinEditEx;

namespace pellanor {
class CWorkAreaView;
}

namespace driven {

struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

using Path = std::vector<Step>;

// A visible top-level window of the given object name, or null.
QWidget* Window(const char* objectName);

template <class W>
W* VisibleWindowOfType()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* typed = qobject_cast<W*>(widget); typed && typed->isVisible())
            return typed;
    }
    return nullptr;
}

pellanor::CWorkAreaView* ActiveWorkArea();
// The main window with a label open and no dialog over it.
bool LabelOpenAndIdle();
// Components of the active window's first label.
int ComponentCount();
// Replaces a spin field's text by typing.
void Type(CSpinEditEx* field, const QString& text);
void CloseMainWindow();
// The text tool, then a click a little inside the label's corner.
void AddText();
bool MessageShown();
// Prints the message shown ("<what>: <text>") and answers it with button.
void Answer(const char* what, QMessageBox::StandardButton button);
// A line on standard output, flushed.
void Say(const char* text);
// PELLANOR_DRIVE_FILE: the file a path works on.
QString DriveFile();
// Enters path in the open file chooser and accepts it. Pasted rather than
// typed: typing opens the name completer, whose list may take the Return
// meant for the dialog.
void EnterFileName(const QString& path);

// The paths of label_paths.cpp.
Path NewLabelSteps();
Path CheckSteps();
Path UnopenableSteps();
Path QuitModifiedSteps();
Path CloseKeySteps();
Path FailedOpensSteps();
Path DamagedOpenSteps();
Path SaveTooLargeSteps();

// The paths of startup_paths.cpp.
Path StartupSteps();
Path TerminateSteps();
Path TerminateLoadingSteps();
Path CloseBoxLoadingSteps();
Path TerminateTwiceSteps();

// The path of print_paths.cpp.
Path PrintSteps();

// The paths of design_paths.cpp.
Path DesignSteps();
Path DumpSteps();

Path RfidSteps();
Path UnreadSourceSteps();
} // namespace driven
