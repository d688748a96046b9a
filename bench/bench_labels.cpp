/*
 * Builds label models for benchmarks, either a grid of mixed components of any number or a fixed
 * print layout in a short and a full form. The small helpers make data sources and put them, or
 * sizes, into a component's working data, then push that data to the component. For the print
 * layout, contents are not refreshed piece by piece: all components are placed first, then
 * database sources are bound, and one refresh at the end covers the whole label.
 */
#include "bench/bench_labels.h"

#include "common/text/wide_field.h"
#include "model/managers.h"

#include <QBuffer>
#include <QImage>

#include <zint.h>

#include <algorithm>
#include <iterator>

namespace pellanor_bench {

using namespace pellanor;

void FillLabel(CLabelModel& label, int componentCount)
{
    // One small image is encoded to PNG in memory up front, so its encoding is not repeated for
    // each picture.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (int i = 0; i < componentCount; ++i) {
        // Twenty columns and 25 rows, 3 apart: component 23 stands at x 9, y 3. After 500
        // components the grid starts over, so number 500 lies on number 0.
        const float x = float(i % 20) * 3.0f;
        const float y = float(i / 20 % 25) * 3.0f;
        switch (i % 6) {
        case 0: label.AddText(x, y)->SetName(QStringLiteral("T%1").arg(i)); break;
        case 1: label.AddBarcode(x, y); break;
        case 2: label.AddLine(x, y); break;
        case 3: label.AddBox(x, y); break;
        case 4: label.AddEllipse(x, y); break;
        default: {
            auto* picture = static_cast<CPictureManager*>(label.AddPicture(x, y));
            picture->SetImage({ png.begin(), png.end() });
            picture->PushAttrib();
        }
        }
    }
    label.ClearSelection();
}

DataSource CountingSerial(const QString& first)
{
    // The source is created as the serial kind, which is why the pointer from Get is used without
    // a check.
    DataSource source(DSKIND_SERIAL);
    SerialStruct* serial = source.Get<SerialStruct>();
    WriteWideField(serial->CurValue, first);
    serial->IncreaseDir = 1;
    serial->IncreaseStep = 1;
    serial->ChangeFreq = 1;
    return source;
}

void SetOnlySource(CLabelModel& label, CComponentManager* component, DataSource source)
{
    // Clearing first removes the default source a new component comes with. The list has to be
    // pushed before UpdateContent, so that the refresh works from the new source.
    component->GetDataSourceList().clear();
    component->GetDataSourceList().push_back(std::move(source));
    component->PushDataSourceList();
    label.UpdateContent(component);
}

namespace {

DataSource Fixed(const QString& text)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, text);
    return source;
}

DataSource Field(const DbConnectionRecord& connection, const QString& field)
{
    DataSource source(DSKIND_DATABASE);
    // The alias is copied as a whole array and names the connection the field is read from. No
    // value is read here; binding follows once the label is complete.
    std::copy(std::begin(connection.DbAlias), std::end(connection.DbAlias), source.Get<DatabaseStruct>()->DbAlias);
    WriteWideField(source.Get<DatabaseStruct>()->DbField, field);
    return source;
}

void SetSources(CComponentManager* component, DataSourceList sources)
{
    // Pushes the attributes as well as the sources, so a caller may change Attrib() first and have
    // both taken over by this one call. The content is not refreshed here.
    component->GetDataSourceList() = std::move(sources);
    component->PushDataSourceList();
    component->PushAttrib();
}

void AddText(CLabelModel& label, float x, float y, DataSourceList sources)
{
    SetSources(label.AddText(x, y), std::move(sources));
}

void AddCode128(CLabelModel& label, float x, float y, DataSourceList sources)
{
    auto* barcode = static_cast<CCodebarManager*>(label.AddBarcode(x, y));
    barcode->Attrib()->BarWidth = 0.25f;
    SetSources(barcode, std::move(sources));
}

template <class Manager>
void Resize(CComponentManager* component, float width, float height)
{
    // The cast is unchecked: Manager must be the class that the matching Add call really created.
    auto* shape = static_cast<Manager*>(component);
    shape->Attrib()->Common.Width = width;
    shape->Attrib()->Common.Height = height;
    shape->PushAttrib();
}

void AddLine(CLabelModel& label, float x, float y, float toX, float toY)
{
    CComponentManager* line = label.AddLine(x, y);
    // Takes the far end as a position on the page, unlike Resize, which takes a width and height.
    line->SetRight(toX);
    line->SetBottom(toY);
    line->PushAttrib();
}

} // namespace

void FillReferenceLabel(CLabelModel& label, int componentCount, const DbConnectionRecord& connection)
{
    // Just two layouts exist: any count below 20 gives the 11 components, and 20 or more gives
    // those plus nine others.
    const bool full = componentCount >= 20;
    label.SetPageAttrib(CPage().Attrib()); // 72 x 76 mm at 203 dpi
    label.SetConnections({ connection });
    // The frame runs from 1 to 71 across and from 1 to 75 down, which leaves 1 mm of the page free
    // on every side.
    Resize<CBoxManager>(label.AddBox(1, 1), 70, 74);
    Resize<CEllipseManager>(label.AddEllipse(3, 3), 9, 7);
    AddText(label, 14, 3, { Fixed(QStringLiteral("Pellanor Ltd  Shipping")) });
    AddLine(label, 2, 12, 70, 12);
    if (full) {
        auto* box = label.AddBox(38, 34);
        // The radius is set before Resize, whose push then carries it along with the size.
        static_cast<CBoxManager*>(box)->Attrib()->Radius = 2;
        Resize<CBoxManager>(box, 32, 22);
    }
    AddText(label, 3, 14, { Fixed(QStringLiteral("Item")) });
    if (full) {
        AddText(label, 40, 20, { Fixed(QStringLiteral("Qty 1")) });
        AddLine(label, 36, 13, 36, 58);
    }
    // Two sources feed one barcode, a fixed prefix and the counting number, starting with
    // PLN-200001.
    AddCode128(label, 3, 19, { Fixed(QStringLiteral("PLN-")), CountingSerial(QStringLiteral("200001")) });
    AddText(label, 3, 34, { Fixed(QStringLiteral("Lot")) });
    AddCode128(label, 3, 38, { Field(connection, QStringLiteral("Code")) });
    if (full) {
        auto* ean = static_cast<CCodebarManager*>(label.AddBarcode(40, 38));
        // Twelve digits are given; the EAN-13 encoder adds the check digit, here 7.
        ean->Attrib()->Zint.symbology = BARCODE_EANX;
        SetSources(ean, { Fixed(QStringLiteral("590123412345")) });
    }
    AddText(label, 40, 14, { Field(connection, QStringLiteral("Name")) });
    if (full)
        AddText(label, 40, 26, { Fixed(QStringLiteral("Batch A")) });
    AddLine(label, 2, 60, 70, 60);
    if (full)
        AddLine(label, 2, 66, 70, 66);
    AddText(label, 3, 62, { Fixed(QStringLiteral("Store dry, keep upright")) });
    if (full) {
        auto* circle = static_cast<CEllipseManager*>(label.AddEllipse(60, 61));
        circle->SetCircle(1);
        Resize<CEllipseManager>(circle, 4, 4);
        AddText(label, 3, 68, { Fixed(QStringLiteral("12 Harbour Road")) });
        AddText(label, 40, 68, { Fixed(QStringLiteral("Port 4410")) });
    }
    // Binding needs the connection set on the label above. It changes the sources, so each list is
    // pushed again before the common refresh.
    for (CComponentManager* component : label.Components()) {
        label.BindDatabaseSources(component);
        component->PushDataSourceList();
    }
    label.RefreshContents();
    label.ClearSelection();
}

} // namespace pellanor_bench
