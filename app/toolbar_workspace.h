#pragma once
// The record of the changeable parts of the main window's bars, kept with the
// window's workspace: the buttons of the menu bar and of the user's own
// toolbars, their titles and the text-label choice of every bar.
#include "app/frame_toolbar.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellanor {

struct ToolBarRecord {
    QString name; // the bar's object name
    QString title; // user-made bars only
    bool userMade = false;
    bool textLabels = false;
    bool hasButtons = false; // the menu bar and user-made bars
    QList<ToolBarButton> buttons;
    bool operator==(const ToolBarRecord&) const = default;
};

using WorkspaceRecord = QList<ToolBarRecord>;

// What the workspace reader takes back, and so what the window lets the user
// make: the bars (the menu bar and the fixed toolbars among them), the
// buttons of one bar (separators too) and the length of a toolbar's name.
inline constexpr int kMaxWorkspaceBars = 64;
inline constexpr int kMaxBarButtons = 256;
inline constexpr int kMaxToolBarTitleLength = 128;

// The object name of the n-th bar the user made ("toolbar_user_<n>").
QString UserToolBarName(int number);

QByteArray EncodeWorkspace(const WorkspaceRecord& record);

// What a record may name: the fixed bars and the menu bar by object name,
// and whether a button id can stand on the bar (menus only on the menu bar).
struct WorkspaceRules {
    QStringList fixedBars;
    QString menuBar;
    std::function<bool(int id, bool onMenuBar)> knownButton;
};

// The record, or nothing when the data is damaged or was not written by this
// program: every bar and button must be known, names unique, images small
// pictures, counts within bounds.
std::optional<WorkspaceRecord> DecodeWorkspace(const QByteArray& data, const WorkspaceRules& rules);

} // namespace pellanor
