#include "app/main_frame.h"

#include "common/io/regular_file.h"
#include "design/work_area_base.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/command_icons.h"
#include "app/command_table.h"
#include "app/skelvane_app.h"
#include "app/toolbar_workspace.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/portlinq_usb_models.h"
#include "printing/job/usb_printers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleFactory>
#include <QToolButton>
#include <QPrinter>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pellanor {

namespace {

constexpr int kToolButtonSize = 40;
constexpr int kFontNameWidth = 180;
// A face name longer than fits this many pixels shows its beginning.
constexpr int kFontNameMaxWidth = 320;
constexpr int kFontSizeWidth = 60;
constexpr int kStatusPaneWidth = 180;
constexpr int kDefaultLook = 210;

struct ToolBarLayout {
    const char* objectName;
    const char* chineseTitle;
    const char* englishTitle;
    std::initializer_list<int> ids; // 0: separator
    int titleTextId = 0; // a title from the text table instead of the two above
};

// Button order of the five toolbars. The main bar has a title of its own, so
// that the toolbar list does not name two bars "layout".
const ToolBarLayout kMainBar { "toolbar_main", "", "",
    { cmd::NewLabel, cmd::Open, cmd::Save, 0, cmd::PageSetup, cmd::DatabaseSettings, cmd::Print, 0, cmd::Cut, cmd::Copy,
        cmd::Paste, 0, cmd::Undo, cmd::Redo, 0, cmd::AboutButton, cmd::HomePage },
    kTextMainToolBar };
const ToolBarLayout kObjectBar { "toolbar_object", "object", "Object",
    { cmd::SelectTool, cmd::BarcodeTool, cmd::TextTool, cmd::LineTool, cmd::BoxTool, cmd::EllipseTool, cmd::PictureTool,
        0, cmd::RfidTool } };
const ToolBarLayout kViewBar { "toolbar_view", "view", "view",
    { cmd::ZoomIn, cmd::ZoomOut, cmd::FitWindow, cmd::RotateLeft90, cmd::RotateLeft180, cmd::RotateLeft1,
        cmd::RotateRight1 } };
const ToolBarLayout kLayoutBar { "toolbar_layout", "layout", "layout",
    { cmd::AlignLeft, cmd::AlignRight, cmd::AlignTop, cmd::AlignBottom, cmd::CenterVerticalPrompt,
        cmd::CenterHorizontalPrompt, cmd::SpaceVertically } };
const ToolBarLayout kFormatBar { "toolbar_format", "format", "format", { cmd::Bold, cmd::Underline, cmd::Italic } };
// In the order the bars are made; m_toolBars follows it.
const ToolBarLayout* const kToolBars[] = { &kMainBar, &kObjectBar, &kViewBar, &kLayoutBar, &kFormatBar };

const char* kLookKey = "ApplicationLook";
const char* kStateKey = "MainWindow/State";
const char* kGeometryKey = "MainWindow/Geometry";
const char* kToolBarsKey = "MainWindow/ToolBars";
// Saved window states of another version are not taken.
constexpr int kWorkspaceVersion = 2;
// The pane menu's last item and the user-made toolbars' last button.
const char* kCustomizeText = "custom...";

QSettings FrameSettings()
{
    return QSettings(MainWindowSettingsOrganization(), QStringLiteral("Pellanor"));
}

} // namespace

QString MainWindowSettingsOrganization()
{
    return QStringLiteral("Pellanor标签打印设计");
}

void InstallQtTranslations(const QString& languageName)
{
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (languageName != QLatin1String("Chinese"))
        return;
    translator = new QTranslator;
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

bool IsLabelFilePath(const QString& path)
{
    // Only the text after the last '.' of the name counts; the path itself is
    // left as it is.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    return extension.compare(QLatin1String("pvb"), Qt::CaseInsensitive) == 0
        || extension.compare(QLatin1String("pvx"), Qt::CaseInsensitive) == 0;
}

CMainFrame::CMainFrame(CSkelvaneApp& app, const QString& languageName) : m_app(app), m_strLanguage(languageName)
{
    setWindowTitle(QStringLiteral("Pellanor"));
    setAcceptDrops(true);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdi_area"));
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { m_app.OnActiveWorkAreaChanged(); });

    CreateActions();
    CreateToolBars();
    CreateStatusBar();
    // The user images for the bars' buttons, from the current folder.
    m_userImages = LoadUserImages(QDir::current().filePath(QStringLiteral("UserImages.bmp")));
    LoadLanguageMenu(m_strLanguage == QLatin1String("English") ? m_strLanguage : QStringLiteral("Chinese"));
    RestoreState();
}

CMainFrame::~CMainFrame()
{
    EndUsbWatch();
    // The children closing with the window change no command state.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

void CMainFrame::CreateActions()
{
    UseIconTheme();
    for (const CommandInfo& command : Commands()) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("cmd_%1").arg(command.id));
        action->setCheckable(command.checkable);
        if (command.symbol[0] != '\0')
            action->setIcon(CommandIcon(QString::fromLatin1(command.themeIcons), QString::fromLatin1(command.badge),
                QString::fromUtf8(command.symbol)));
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { m_app.RunCommand(id); });
        m_actions.insert(id, action);
    }
}

void CMainFrame::CreateToolBars()
{
    m_menuBar = new CMyMfcToolBar(CMyMfcToolBar::Kind::MenuBar, *this, this);
    m_menuBar->setObjectName(QStringLiteral("menubar"));
    const auto makeBar = [this](const ToolBarLayout& layout) {
        auto* bar = new CMyMfcToolBar(CMyMfcToolBar::Kind::Fixed, *this, this);
        bar->setObjectName(QString::fromLatin1(layout.objectName));
        bar->setIconSize(QSize(kToolButtonSize, kToolButtonSize));
        for (int id : layout.ids) {
            if (id == 0)
                bar->addSeparator();
            else
                bar->addAction(m_actions.value(id));
        }
        m_toolBars.push_back(bar);
        return bar;
    };
    for (const ToolBarLayout* layout : kToolBars)
        makeBar(*layout);
    CMyMfcToolBar* mainBar = m_toolBars[0];
    CMyMfcToolBar* objectBar = m_toolBars[1];
    CMyMfcToolBar* viewBar = m_toolBars[2];
    CMyMfcToolBar* layoutBar = m_toolBars[3];
    CMyMfcToolBar* formatBar = m_toolBars[4];

    // The font boxes come first on the format bar.
    QAction* firstStyle = formatBar->actions().value(0);
    m_pFontNameCombo = new QComboBox(formatBar);
    m_pFontNameCombo->setObjectName(QStringLiteral("idc_%1").arg(cmd::FontName));
    m_pFontNameCombo->setEditable(true);
    m_pFontNameCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pFontNameCombo->setFixedWidth(kFontNameWidth);
    // A face wider than the box shows its beginning, not its end.
    connect(m_pFontNameCombo, &QComboBox::currentIndexChanged, this,
        [this] { m_pFontNameCombo->lineEdit()->setCursorPosition(0); });
    formatBar->insertWidget(firstStyle, m_pFontNameCombo);
    m_pFontSizeCombo = new QComboBox(formatBar);
    m_pFontSizeCombo->setObjectName(QStringLiteral("idc_%1").arg(cmd::FontSize));
    m_pFontSizeCombo->setEditable(true);
    m_pFontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pFontSizeCombo->setFixedWidth(kFontSizeWidth);
    formatBar->insertWidget(firstStyle, m_pFontSizeCombo);

    // Every bar docks at every edge but the object bar, which docks at the
    // left edge only; a floating bar docks again where it is dragged.
    objectBar->setAllowedAreas(Qt::LeftToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_menuBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::LeftToolBarArea, objectBar);
    addToolBar(Qt::TopToolBarArea, mainBar);
    addToolBar(Qt::TopToolBarArea, formatBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, layoutBar);
    addToolBar(Qt::TopToolBarArea, viewBar);
}

void CMainFrame::CreateStatusBar()
{
    m_cursorPane = new QLabel(this);
    m_cursorPane->setObjectName(QStringLiteral("idc_10013"));
    m_cursorPane->setFixedWidth(kStatusPaneWidth);
    m_paintTimePane = new QLabel(this);
    m_paintTimePane->setObjectName(QStringLiteral("idc_10014"));
    m_paintTimePane->setFixedWidth(kStatusPaneWidth);
    m_paintTimePane->setFrameShape(QFrame::Panel);
    m_paintTimePane->setFrameShadow(QFrame::Raised);
    statusBar()->addPermanentWidget(m_cursorPane);
    statusBar()->addPermanentWidget(m_paintTimePane);
}

void CMainFrame::LoadLanguageMenu(const QString& name)
{
    const bool chinese = name == QLatin1String("Chinese");
    if (!chinese && name != QLatin1String("English"))
        return;
    for (QAction* action : std::as_const(m_actions))
        action->setText(QString());
    // The menu bar starts again from the menus of the language, without the
    // buttons the user put on it.
    m_menuBar->SetButtons({});
    for (QMenu* old : m_menus)
        old->deleteLater();
    m_menus.clear();
    for (QShortcut* key : m_menuKeys)
        delete key;
    m_menuKeys.clear();
    std::vector<QMenu*> open;
    for (const MenuEntry& entry : MenuBarEntries()) {
        const QString text = QString::fromUtf8(chinese ? entry.chinese : entry.english);
        switch (entry.row) {
        case MenuRow::PopupBegin: {
            QMenu* menu = open.empty() ? new QMenu(text, this) : open.back()->addMenu(text);
            // Named for assistive tools as its entry shows it.
            menu->setAccessibleName(menu->menuAction()->iconText());
            if (open.empty())
                m_menus.push_back(menu);
            open.push_back(menu);
            break;
        }
        case MenuRow::PopupEnd: open.pop_back(); break;
        case MenuRow::Separator: open.back()->addSeparator(); break;
        case MenuRow::Item: {
            QAction* action = m_actions.value(entry.id);
            action->setText(text);
            open.back()->addAction(action);
            break;
        }
        }
    }
    m_menuBar->SetButtons(DefaultMenuBarButtons());
    // Alt and a menu's letter opens it where it stands on the menu bar.
    for (QMenu* menu : m_menus) {
        auto* key = new QShortcut(QKeySequence::mnemonic(menu->title()), this);
        connect(key, &QShortcut::activated, menu, [this, menu] {
            if (auto* button = qobject_cast<QToolButton*>(m_menuBar->widgetForAction(menu->menuAction())))
                button->showMenu();
        });
        m_menuKeys.push_back(key);
    }
    m_menuBar->setWindowTitle(Lang_Text(kTextMenuBar));
    m_actions.value(cmd::Customize)->setText(QString::fromUtf8(kCustomizeText));
    for (size_t i = 0; i < m_toolBars.size(); ++i) {
        const ToolBarLayout& layout = *kToolBars[i];
        m_toolBars[i]->setWindowTitle(layout.titleTextId != 0
                ? Lang_Text(layout.titleTextId)
                : QString::fromUtf8(chinese ? layout.chineseTitle : layout.englishTitle));
    }
    ApplyPrompts();
    ToolBarsChanged();
}

QString CMainFrame::GetMessageString(int id) const
{
    // Ids without an entry in the language have no prompt of their own.
    return CommandPrompt(id, m_strLanguage);
}

void CMainFrame::ApplyPrompts()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const QString prompt = GetMessageString(it.key());
        const QString status = prompt.section(QLatin1Char('\n'), 0, 0);
        const QString tip = prompt.section(QLatin1Char('\n'), 1);
        QAction* action = it.value();
        action->setStatusTip(status);
        // Commands without a menu item are named by their prompt.
        if (action->text().isEmpty())
            action->setText(status.isEmpty() ? QString::number(it.key()) : status);
        // A button is named by its prompt, or by its menu text without the
        // key hint; the tool tip adds the key.
        const QString name = !tip.isEmpty() ? tip : !status.isEmpty() ? status : CommandLabel(action->text());
        action->setIconText(name);
        const CommandInfo* command = FindCommand(it.key());
        action->setToolTip(command ? CommandToolTip(name, *command) : name);
    }
}

void CMainFrame::OnLanguageEnglish()
{
    SwitchLanguage(QStringLiteral("English"));
}

void CMainFrame::OnLanguageChinese()
{
    SwitchLanguage(QStringLiteral("Chinese"));
}

void CMainFrame::SwitchLanguage(const QString& name)
{
    m_strLanguage = name;
    Lang_LoadLanguage(m_strLanguage);
    LoadLanguageMenu(m_strLanguage);
    InstallQtTranslations(m_strLanguage);
    // Every open document window takes the texts of the new language.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        if (QWidget* content = window->widget()) {
            QEvent change(QEvent::LanguageChange);
            QCoreApplication::sendEvent(content, &change);
        }
    }
    m_app.RefreshCommandStates();
}

void CMainFrame::ShowMaximizedAtStart()
{
    // Maximising is the window manager's work; where none acts on it, a first
    // start still covers the screen.
    if (!m_geometryRestored) {
        if (QScreen* current = screen())
            setGeometry(current->availableGeometry());
    }
    showMaximized();
}

bool CMainFrame::StartUsbWatch()
{
    if (!g_PortlinqEntryPoints.QVZ_FindActiveUsb || m_usbLink)
        return false;
    // The printer models of the settings file, before the first scan; the
    // faulty ones are left out and named once.
    QStringList faultyModels;
    pellanor::HandUsbModelsToPortlinq(pellanor::GlobalConfigStore().GetUsbModels(&faultyModels));
    if (!faultyModels.isEmpty()) {
        pellanor::Prompts().ShowNotice(
            Lang_Text(pellanor::kTextFaultyUsbModels)
                .arg(pellanor::GlobalConfigStore().FilePath(), faultyModels.join(QLatin1Char('\n'))),
            this);
    }
    // Discovery may call back once more after it was told to end, so its
    // user value lives as long as the process; it forwards nothing once closed.
    m_usbLink = new UsbDiscoveryLink(
        this,
        [](QObject& frame, const UsbPrinterList& printers) {
            static_cast<CMainFrame&>(frame).OnUsbPrintersChanged(printers);
        },
        UsbDiscoveryLink::Delivery::LatestOnly);
    g_PortlinqEntryPoints.QVZ_FindActiveUsb(m_usbLink, UsbListCallback);
    return true;
}

void CMainFrame::EndUsbWatch()
{
    if (!m_usbLink)
        return;
    if (g_PortlinqEntryPoints.QVZ_EndFindActiveUsb)
        g_PortlinqEntryPoints.QVZ_EndFindActiveUsb();
    m_usbLink->close();
    m_usbLink = nullptr;
}

void CMainFrame::OnUsbPrintersChanged(const std::vector<UsbPrinterInfo>& reported)
{
    g_UsbPrinters.Update(reported);
    m_app.OnUsbPrintersChanged(g_UsbPrinters);
}

namespace {

// The font-name box is at least its standard width and grows, up to a
// limit, to show the longest face it lists; its list is as wide as its
// longest face.
void FitFontNameBox(QComboBox& box)
{
    int widest = 0;
    for (int i = 0; i < box.count(); ++i)
        widest = std::max(widest, box.fontMetrics().horizontalAdvance(box.itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = true;
    const int fitting
        = box.style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, box.height()), &box).width();
    box.setFixedWidth(std::clamp(fitting, kFontNameWidth, kFontNameMaxWidth));
    box.view()->setMinimumWidth(std::max(box.width(), fitting));
}

} // namespace

void CMainFrame::ClearFontNames()
{
    m_pFontNameCombo->clear();
    FitFontNameBox(*m_pFontNameCombo);
}

void CMainFrame::AddFontNames(const QStringList& names)
{
    m_pFontNameCombo->addItems(names);
    FitFontNameBox(*m_pFontNameCombo);
}

void CMainFrame::ClearFontSizes()
{
    m_pFontSizeCombo->clear();
}

void CMainFrame::SetFontSizes(const std::vector<float>& sizes)
{
    m_pFontSizeCombo->setCurrentIndex(-1);
    for (float size : sizes) {
        // Cut toward zero; a size out of the int range shows its nearest end.
        const double whole = std::isnan(size) ? 0.0 : std::clamp<double>(std::trunc(size), INT_MIN, INT_MAX);
        m_pFontSizeCombo->addItem(QString::number(static_cast<int>(whole)));
    }
    m_pFontSizeCombo->setCurrentIndex(-1);
}

void CMainFrame::ShowFontInCombos(const LOGFONTW& font)
{
    qsizetype length = 0;
    while (length < 32 && font.lfFaceName[length] != u'\0')
        ++length;
    const QString face = QString::fromUtf16(font.lfFaceName, length);
    const auto show = [](QComboBox* box, const QString& text) {
        const int index = box->findText(text, Qt::MatchFixedString);
        if (index >= 0)
            box->setCurrentIndex(index);
        else
            box->setEditText(text);
        box->lineEdit()->setCursorPosition(0);
    };
    show(m_pFontNameCombo, face);
    m_pFontNameCombo->lineEdit()->setCursorPosition(0);
    show(m_pFontSizeCombo, QString::number(font.lfHeight));
}

void CMainFrame::SetCursorPosText(float xMm, float yMm)
{
    m_cursorPane->setText(QString::asprintf("x:%0.3fmm y:%0.3fmm", double(xMm), double(yMm)));
}

void CMainFrame::SetPaintTimeText(const int* milliseconds)
{
    if (milliseconds)
        m_paintTimePane->setText(QString::asprintf("%dms", *milliseconds));
}

void CMainFrame::OnApplicationLook(int id)
{
    ApplyLook(id);
    FrameSettings().setValue(QLatin1String(kLookKey), id);
}

void CMainFrame::ApplyLook(int id)
{
    m_applicationLook = id;
    const bool classic = id >= 205 && id <= 207;
    QApplication::setStyle(QStyleFactory::create(classic ? QStringLiteral("Windows") : QStringLiteral("Fusion")));
}

CChildFrame* CMainFrame::NewChild()
{
    const WorkAreaFactory& factory = m_app.WorkAreas();
    CWorkAreaBase* area = factory ? factory(nullptr) : nullptr;
    if (!area)
        return nullptr;
    auto* child = new CChildFrame(area);
    m_mdiArea->addSubWindow(child);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
    m_app.RefreshCommandStates();
    return child;
}

CChildFrame* CMainFrame::ActiveChild() const
{
    // The current child stays current while another window has the focus.
    return qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow());
}

QList<CChildFrame*> CMainFrame::Children() const
{
    QList<CChildFrame*> children;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        if (auto* child = qobject_cast<CChildFrame*>(window))
            children.append(child);
    }
    return children;
}

void CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (IsLabelFilePath(path))
            m_app.OpenLabelFile(path, 0);
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    OpenDroppedFiles(urls);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The active work area is asked first, then the others; a Cancel keeps
    // that child and the main window open.
    QList<CChildFrame*> order = Children();
    if (CChildFrame* active = ActiveChild()) {
        order.removeAll(active);
        order.prepend(active);
    }
    for (CChildFrame* child : order) {
        if (!child->close()) {
            event->ignore();
            m_app.RefreshCommandStates();
            return;
        }
    }
    SaveState();
    event->accept();
}

void CMainFrame::RestoreState()
{
    QSettings settings = FrameSettings();
    ApplyLook(settings.value(QLatin1String(kLookKey), kDefaultLook).toInt());
    m_geometryRestored = restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray());
    // A damaged or foreign workspace leaves the bars as they are made.
    const QByteArray state = settings.value(QLatin1String(kStateKey)).toByteArray();
    if (!state.isEmpty()
        && (!ApplyWorkspace(settings.value(QLatin1String(kToolBarsKey)).toByteArray())
            || !restoreState(state, kWorkspaceVersion)))
        ResetBars();
    // The main and object bars are always shown.
    for (size_t i = 0; i < m_toolBars.size(); ++i) {
        if (kToolBars[i] == &kMainBar || kToolBars[i] == &kObjectBar)
            m_toolBars[i]->setVisible(true);
    }
}

void CMainFrame::SaveState()
{
    QSettings settings = FrameSettings();
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.setValue(QLatin1String(kStateKey), saveState(kWorkspaceVersion));
    settings.setValue(QLatin1String(kToolBarsKey), EncodedWorkspace());
}

QList<QImage> LoadUserImages(const QString& path)
{
    // A strip far larger than any set of button images is not read. Only a
    // regular file is: a pipe or device of that name would hold up the start.
    constexpr qint64 kMostPixels = 4096LL * 4096;
    constexpr qint64 kMostBytes = kMostPixels * 4 + 64 * 1024; // 32-bit pixels, header and palette
    QByteArray bytes;
    if (ReadRegularFile(path, kMostBytes, &bytes) != RegularFileRead::Ok)
        return {};
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QImageReader reader(&file, "bmp");
    reader.setAutoDetectImageFormat(false); // a bitmap, whatever else the file may be
    const QSize size = reader.size();
    if (!size.isValid() || size.height() <= 0 || size.width() < size.height()
        || qint64(size.width()) * size.height() > kMostPixels)
        return {};
    const QImage strip = reader.read();
    if (strip.isNull())
        return {};
    QList<QImage> images;
    const int side = strip.height();
    for (int x = 0; x + side <= strip.width(); x += side)
        images.append(strip.copy(x, 0, side, side));
    return images;
}

} // namespace pellanor
