/*
 * Turns a label model into text lines in a fixed order, so that two states of a label can be
 * compared line by line. The page line comes first, then the connections, then each component
 * followed directly by its own data sources. The small formatters at the top give numbers and
 * strings one stable spelling, and the line builders combine them with raw integer fields.
 * Printing takes the first label of the active work area and sends the same lines to standard
 * output.
 */
#include "tests/whole/label_dump.h"

#include "tests/whole/program_driver.h"

#include "common/text/wide_field.h"
#include "design/work_area_view.h"
#include "model/label_model.h"
#include "model/managers.h"

#include <cstdio>

namespace driven {

using namespace pellanor;

namespace {

// Seven significant digits hide the noise of a float widened to double: 0.1f prints as 0.1, and
// 72.0 as 72. From 10000000 upwards the 'g' format switches to an exponent, so 12345678 prints as
// 1.234568e+07.
QString Number(double value)
{
    return QString::number(value, 'g', 7);
}

// A text with its line breaks and quotes visible.
QString Quoted(QString text)
{
    // Backslashes are doubled first. Done later, this step would also double the ones added for
    // quotes and line breaks. The text is a by-value copy, so the caller's string stays as it was.
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // Each record has to stay on one line, so a break inside a text becomes the two characters \n
    // or \r.
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + text + u'"';
}

QString PageLine(const PageAttribBlock& page)
{
    // Chained arg() calls fill the lowest-numbered marker left, so their order must follow the
    // numbers in the template. The second template is filled before the two are joined, which is
    // why it can start again at %1.
    return QStringLiteral("dump page label=%1x%2 cell=%3x%4 dpi=%5 type=%6 gap=%7 speed=%8 density=%9")
               .arg(Number(page.LabelSizeWidth), Number(page.LabelSizeHeight), Number(page.PageSizeWidth),
                   Number(page.PageSizeHeight))
               .arg(page.DPI)
               .arg(page.PageType)
               .arg(page.GapSize)
               .arg(page.Speed)
               .arg(page.Density)
        + QStringLiteral(" rows=%1 cols=%2 margins=%3,%4,%5,%6 direction=%7 shape=%8")
              .arg(page.Rows)
              .arg(page.Cols)
              .arg(Number(page.LeftDis), Number(page.TopDis), Number(page.RightDis), Number(page.BottomDis))
              .arg(page.PrintDir)
              .arg(page.Shape);
}

QString ConnectionLine(int index, const DbConnectionRecord& connection)
{
    return QStringLiteral("dump connection %1 name=%2 type=%3 source=%4 tables=%5 query=%6 title=%7 record=%8 step=%9")
        .arg(index)
        .arg(Quoted(ReadWideField(connection.DbAlias)))
        .arg(connection.DbType)
        .arg(Quoted(ReadWideField(connection.Source)), Quoted(ReadWideField(connection.UsedTables)),
            Quoted(ReadWideField(connection.SqlString)))
        .arg(connection.Hdr)
        .arg(connection.CurRecord)
        .arg(connection.IncreaseStep);
}

// The number is passed in ready-made as component.source, both counted from zero. Kind, prefix and
// suffix are printed for every source.
QString SourceLine(const QString& number, const DataSource& source)
{
    QString line
        = QStringLiteral("dump source %1 kind=%2 prefix=%3 suffix=%4")
              .arg(number)
              .arg(source.Kind())
              .arg(Quoted(ReadWideField(source.Record().Prefix)), Quoted(ReadWideField(source.Record().Suffix)));
    // Get gives a null pointer when the source does not hold the requested record, so a source
    // with none of the three record types ends after its suffix.
    if (const auto* screen = source.Get<ScreenStruct>())
        line += QStringLiteral(" text=%1").arg(Quoted(ReadWideField(screen->String)));
    if (const auto* serial = source.Get<SerialStruct>())
        line += QStringLiteral(" serial=%1 up=%2 step=%3 reset=%4 threshold=%5 to=%6 keep=%7")
                    .arg(Quoted(ReadWideField(serial->CurValue)))
                    .arg(serial->IncreaseDir)
                    .arg(serial->IncreaseStep)
                    .arg(serial->AutoReset)
                    .arg(Quoted(ReadWideField(serial->ResetThStr)), Quoted(ReadWideField(serial->ResetValue)))
                    .arg(serial->KeepLength);
    if (const auto* database = source.Get<DatabaseStruct>())
        line += QStringLiteral(" database=%1 field=%2")
                    .arg(Quoted(ReadWideField(database->DbAlias)), Quoted(ReadWideField(database->DbField)));
    return line;
}

QString Position(const CommonHead& head)
{
    return QStringLiteral("at=%1,%2 size=%3x%4 angle=%5 name=%6")
        .arg(Number(head.Left), Number(head.Top), Number(head.Width), Number(head.Height), Number(head.Angle))
        .arg(Quoted(ReadWideField(head.Name)));
}

QString ComponentLine(int index, CComponentManager& component)
{
    QString content;
    // Fetched before the visit because both the text and the barcode handler print it.
    component.GetContent(content);
    const QString head = QStringLiteral("dump component %1 ").arg(index);
    // The handler is chosen by manager type. The last one takes the base class, so a component
    // without a handler of its own still gives a line with its kind number.
    return VisitManager(component,
        ManagerVisitor {
            [&](CTextManager& text) {
                const TextAttribBlock& record = *text.Attrib();
                return head
                    + QStringLiteral("text %1 font=%2 size=%3 style=%4 content=%5")
                          .arg(Position(record.Common), Quoted(ReadWideField(record.LogFont.lfFaceName)),
                              Number(record.FontSize))
                          .arg(record.Style.Style)
                          .arg(Quoted(content));
            },
            [&](CCodebarManager& barcode) {
                const CodebarAttribBlock& record = *barcode.Attrib();
                return head
                    + QStringLiteral("barcode %1 symbology=%2 bar=%3x%4 readable=%5 content=%6")
                          .arg(Position(record.Common))
                          .arg(record.Zint.symbology)
                          .arg(Number(record.BarWidth), Number(record.BarHeight))
                          .arg(record.Zint.show_hrt)
                          .arg(Quoted(content));
            },
            [&](CBoxManager& box) {
                // Boxes and ellipses share this manager and record; only Kind() tells them apart.
                const BoxAttribBlock& record = *box.Attrib();
                return head
                    + QStringLiteral("%1 %2 thickness=%3 radius=%4 fill=%5")
                          .arg(box.Kind() == KIND_ELLIPSE ? QStringLiteral("ellipse") : QStringLiteral("box"),
                              Position(record.Common), Number(record.Thickness), Number(record.Radius))
                          .arg(record.FillColor);
            },
            [&](CPictureManager& picture) {
                // The image is represented by its byte count, not by its data.
                const PictureAttribBlock& record = *picture.Attrib();
                return head
                    + QStringLiteral("picture %1 from=%2 file=%3 bytes=%4 original=%5x%6 scale=%7")
                          .arg(Position(record.Common))
                          .arg(picture.Source().PictureFrom)
                          .arg(Quoted(ReadWideField(picture.Source().FileName)))
                          .arg(picture.Image().size())
                          .arg(record.OrginalWidth)
                          .arg(record.OrginalHeight)
                          .arg(record.ScaleMode);
            },
            [&](CComponentManager& other) { return head + QStringLiteral("kind %1").arg(other.Kind()); },
        });
}

} // namespace

// Indexes follow the order stored in the model, so moving a component changes the numbers of its
// line and of its source lines. The second source of the first component is numbered 0.1.
QStringList DumpLabel(const CLabelModel& label)
{
    QStringList lines { PageLine(label.PageAttrib()) };
    for (int i = 0; i < static_cast<int>(label.Connections().size()); ++i)
        lines.append(ConnectionLine(i, label.Connections()[std::size_t(i)]));
    for (int i = 0; i < label.ComponentCount(); ++i) {
        CComponentManager* component = label.Component(i);
        lines.append(ComponentLine(i, *component));
        const DataSourceList& sources = component->DataSources();
        for (int s = 0; s < static_cast<int>(sources.size()); ++s)
            lines.append(SourceLine(QStringLiteral("%1.%2").arg(i).arg(s), sources[std::size_t(s)]));
    }
    return lines;
}

// Needs an active work area, since the pointer is used without a test. With no labels in it,
// nothing is printed.
void PrintLabelDump()
{
    const std::vector<CLabelModel*> labels = ActiveWorkArea()->LabelModels();
    if (labels.empty())
        return;
    for (const QString& line : DumpLabel(*labels.front()))
        std::printf("%s\n", qPrintable(line));
    // Output to a pipe or file is buffered, so the flush makes the lines available to a reader
    // while the program is still running.
    std::fflush(stdout);
}

} // namespace driven
