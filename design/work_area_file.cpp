// The work area's label file: opening it into the panes, saving every label
// into it, and the save question before the labels are closed.
#include "config/config_store.h"
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/label_file.h"
#include "model/ui_prompts.h"
#include "model/xml/xml_label_file.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_session.h"

#include <QFileInfo>

namespace pellanor {

namespace {

// The title of a file: its name after the last '/', or a null text when the
// path has none.
QString FileTitle(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// Whether an open gave labels to show: a file that cannot be read, is not a
// label file, holds no label or is damaged before its first label ends gives
// none.
bool GaveLabels(const OpenedLabelFile& opened)
{
    return opened.status == LabelFileStatus::Read && WholeLabelCount(opened) > 0;
}

// Whether the save writes a file of this extension.
bool HasWriter(const QString& path)
{
    const QString extension = LabelFileExtension(path);
    return extension == u"PVX" || extension == u"PVB" || extension == u"PWB";
}

struct SaveFileType {
    const char16_t* filter;
    const char16_t* extension;
};
constexpr SaveFileType kLabelFileTypes[] = {
    { u"Pellanor Files(*.PVX)", u".PVX" },
    { u"Pellanor Files(*.PVB)", u".PVB" },
};
constexpr SaveFileType kTemplateFileTypes[] = {
    { u"Pellanor Template Files (*.PWB)", u".PWB" },
};

} // namespace

LabelFileOpened CWorkAreaView::OpenLabelFile(const QString& path, int mode)
{
    if (m_LabelPanes.empty())
        return LabelFileOpened::Nothing;
    // The file is read aside; the window changes only once it has given
    // labels, so that a file that does not open leaves everything as it was
    // (the labels, their path and title, which Save writes to). A window
    // closed while its databases were read, or a reading cancelled as the
    // program is asked to end, opens nothing and tells nothing.
    const ReadingWait wait(*this);
    const auto read = [this, &path](OpenedLabelFile& opened) {
        // The tab names the file while it opens (its databases may take a while).
        const QString name = FileTitle(path);
        ShowTitle(Lang_Text(kTextOpeningLabelFile).arg(name.isNull() ? path : name));
        opened = ReadWorkAreaFile(path);
        ShowTitle(m_title);
        if (IsClosed() || ProgramEndRequested())
            return false;
        ReportOpenedLabelFile(path, opened);
        return GaveLabels(opened);
    };
    OpenedLabelFile opened;
    if (!read(opened))
        return LabelFileOpened::Nothing;
    const SaveAnswer answer = SaveModifiedLabels();
    if (answer == SaveAnswer::Cancelled)
        return LabelFileOpened::Nothing;
    // The labels were just saved over the file being opened: it holds them
    // now, not what was read.
    if (answer == SaveAnswer::Saved && QFileInfo(m_szPath) == QFileInfo(path) && !read(opened))
        return LabelFileOpened::Nothing;
    m_nOpenMode = mode;
    const QString extension = LabelFileExtension(path);
    if (extension == u"PVB")
        SetPrintTemplate(0);
    else if (extension == u"PWB")
        SetPrintTemplate(1);
    // Of a damaged file only the labels read whole are shown, and the window
    // is not tied to the file: Save asks for a path, so the damaged file,
    // which may still hold more than could be read, is never written over.
    const bool damaged = opened.damaged;
    opened.labels.resize(WholeLabelCount(opened));
    TakeLabels(std::move(opened.labels));
    if (damaged) {
        m_szPath.clear();
        SetTitle(QString()); // the caller names the window as it names a new one
        LayoutPanes();
        return LabelFileOpened::DamagedFilesFirstLabels;
    }
    m_szPath = path;
    // Only a file that opened is the one to open at the next start.
    Cfg_SetLastOpenFile(path);
    const QString title = FileTitle(path);
    SetTitle(title.isNull() ? QStringLiteral("Unknow") : title);
    LayoutPanes();
    return LabelFileOpened::File;
}

void CWorkAreaView::TakeLabels(std::vector<std::unique_ptr<CLabelModel>> labels)
{
    // A running job holds the labels it writes its progress back into.
    EndPrintJob();
    // The panes beyond the first go; their labels were closed before.
    while (m_LabelPanes.size() > 1) {
        const LabelPane& last = m_LabelPanes.back();
        last.view->viewport()->removeEventFilter(this);
        delete last.frame;
        m_LabelPanes.pop_back();
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0)
            AddLabelPane();
        m_LabelPanes.back().view->TakeModel(std::move(labels[i]));
    }
    MakeFirstCurrentIfNone();
}

QString CWorkAreaView::ChooseSavePath()
{
    const bool printTemplate = m_bPrintTemplate == 1;
    const SaveFileType* types = printTemplate ? kTemplateFileTypes : kLabelFileTypes;
    const int typeCount = printTemplate ? std::size(kTemplateFileTypes) : std::size(kLabelFileTypes);
    QStringList filters;
    for (int i = 0; i < typeCount; ++i)
        filters.append(QString::fromUtf16(types[i].filter));
    int chosen = -1;
    QString path = Prompts().ChooseSaveFileOfType({}, filters, &chosen);
    if (path.isEmpty() || chosen < 0 || chosen >= typeCount)
        return {};
    const QString extension = QString::fromUtf16(types[chosen].extension);
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    if (QFileInfo::exists(path)
        && !Prompts().AskYesNo(Lang_Text(kTextReplaceQuestion).arg(path), Lang_Text(kTextReplaceCaption)))
        return {};
    return path;
}

bool CWorkAreaView::SaveLabels(int saveAs)
{
    // Label files do not keep RFID components: the user hears which go
    // before anything is written, and may keep them by not saving.
    if (!AcceptRfidNotSaved(LabelModels()))
        return false;
    QString path = m_szPath;
    // A kept path of a form that is not written (".PWX") asks as Save As does.
    if (path.isEmpty() || saveAs == 1 || !HasWriter(path))
        path = ChooseSavePath();
    if (path.isEmpty())
        return false;
    if (!SaveWorkAreaFile(LabelModels(), path))
        return false;
    m_szPath = path;
    // A label saved is the one to open at the next start, as one opened is.
    Cfg_SetLastOpenFile(path);
    const QString title = FileTitle(path);
    if (!title.isNull())
        SetTitle(title);
    return true;
}

bool CWorkAreaView::WriteBinaryContainer(const QString& path) const
{
    return pellanor::WriteBinaryContainer(LabelModels(), path);
}

bool CWorkAreaView::WriteXmlContainer(const QString& path) const
{
    return pellanor::WriteXmlContainer(LabelModels(), path);
}

QImage CWorkAreaView::RenderPreview(int dotsPerMm) const
{
    return pellanor::RenderPreview(LabelModels(), dotsPerMm);
}

void CWorkAreaView::ClearModifiedFlags()
{
    ForEachView([](CLabelView& view) { view.Model().SetModified(0); });
}

void CWorkAreaView::OnSave()
{
    if (SaveLabels(0))
        ClearModifiedFlags();
}

void CWorkAreaView::OnSaveAs()
{
    if (SaveLabels(1))
        ClearModifiedFlags();
}

CWorkAreaView::SaveAnswer CWorkAreaView::SaveModifiedLabels()
{
    bool modified = false;
    ForEachView([&modified](CLabelView& view) { modified = modified || view.IsModified() != 0; });
    if (!modified)
        return SaveAnswer::NotAsked;
    switch (Prompts().AskYesNoCancel(Lang_Text(40048), QStringLiteral("Pellanor"))) {
    case UiPrompts::Answer::Cancel: return SaveAnswer::Cancelled;
    case UiPrompts::Answer::Yes:
        // A save that was cancelled or failed keeps everything.
        if (!SaveLabels(0))
            return SaveAnswer::Cancelled;
        ClearModifiedFlags();
        return SaveAnswer::Saved;
    case UiPrompts::Answer::No: break;
    }
    return SaveAnswer::Discarded;
}

int CWorkAreaView::CanCloseLabels()
{
    if (SaveModifiedLabels() == SaveAnswer::Cancelled)
        return 0;
    EndPrintJob();
    ForEachView([](CLabelView& view) {
        view.CloseLabel();
        view.Model().SetModified(0);
    });
    return 1;
}

void CWorkAreaView::EndPrintJob()
{
    if (!m_print)
        return;
    if (m_print->IsRunning()) {
        m_print->Cancel();
        m_print->WaitFinished();
    }
    m_print.reset();
}

} // namespace pellanor
