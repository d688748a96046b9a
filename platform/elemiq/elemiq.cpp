// The handle table: creating and releasing components, their scale,
// resolution, mode and selection, drawing, and their identity.
#include "platform/elemiq/elemiq.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/engine_internal.h"
#include "platform/elemiq/render.h"

#include <utility>

namespace pellanor::elemiq {

// Each call turns a handle into one step on the engine's table of components. Add builds a
// component first and takes the mutex just to number and insert it. Setters hand Edit a callback,
// mostly one that answers whether anything changed, and getters read through Query. Drawing and
// printing work on a Snapshot, so a slow paint does not hold up other threads, and an edit made
// meanwhile shows up as a newer revision.
Engine& TheEngine()
{
    // Built on the first call; if several threads arrive at once, one builds it and the others
    // wait.
    static Engine engine;
    return engine;
}

std::optional<Component> Snapshot(ComponentHandle handle)
{
    // The copy is made inside the callback, while the component cannot change; an unknown handle
    // gives nullopt.
    return Query(handle, std::optional<Component>(),
        [](const Component& c) { return std::optional<Component>(DrawingCopy(c)); });
}

namespace {

// A text given its content is laid out once, with it: the same state as
// laying out the empty text and then the content.
ComponentHandle Add(AttribRecord record, ComponentKind kind, float x, float y, const QString* content = nullptr)
{
    // Not in the table yet, so no other thread can see it and the layout below runs without the
    // lock.
    Component component;
    component.kind = kind;
    component.record = std::move(record);
    // Kinds without this flag ignore QVZ_SetContent and get nullopt from QVZ_GetContent.
    component.hasContent = kind == KIND_TEXT || kind == KIND_CODEBAR || kind == KIND_RFID;
    component.firstPoint = QPointF(x, y);
    if (content && !content->isEmpty()) // an empty content leaves the text as created
        component.content = DetachedCopy(*content);
    // A text's frame comes from its laid-out content, the other kinds' from their default record.
    // A barcode is not encoded here, so it has no symbol yet and QVZ_GetEncodeError answers "Not
    // encoded".
    if (kind == KIND_TEXT)
        Relayout(component);
    else
        ShowRecord(component);

    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    ComponentHandle handle = engine.nextHandle++;
    // Once the 32-bit count wraps it passes 0, which means no component, and numbers still held by
    // long-lived components; both are skipped.
    while (handle == 0 || engine.components.count(handle))
        handle = engine.nextHandle++;
    component.revision = ++engine.lastRevision;
    engine.components.emplace(handle, std::move(component));
    return handle;
}

} // namespace

ComponentHandle QVZ_AddText(QPainter*, float x, float y)
{
    return Add(DefaultTextAttrib(x, y), KIND_TEXT, x, y);
}

ComponentHandle QVZ_AddTextWithContent(QPainter*, float x, float y, const QString& content)
{
    return Add(DefaultTextAttrib(x, y), KIND_TEXT, x, y, &content);
}

ComponentHandle QVZ_AddCodebar(QPainter*, float x, float y)
{
    return Add(DefaultCodebarAttrib(x, y), KIND_CODEBAR, x, y);
}

ComponentHandle QVZ_AddLine(QPainter*, float x, float y)
{
    return Add(DefaultLineAttrib(x, y), KIND_LINE, x, y);
}

ComponentHandle QVZ_AddBox(QPainter*, float x, float y)
{
    return Add(DefaultBoxAttrib(x, y), KIND_BOX, x, y);
}

ComponentHandle QVZ_AddEllipse(QPainter*, float x, float y)
{
    return Add(DefaultEllipseAttrib(x, y), KIND_ELLIPSE, x, y);
}

ComponentHandle QVZ_AddPicture(QPainter*, float x, float y)
{
    return Add(DefaultPictureAttrib(x, y), KIND_PICTURE, x, y);
}

ComponentHandle QVZ_AddRfid(QPainter*, float x, float y)
{
    return Add(DefaultRfidAttrib(x, y), KIND_RFID, x, y);
}

void QVZ_ReleaseComponent(ComponentHandle handle)
{
    if (handle == 0)
        return;
    decltype(Engine::components)::node_type released; // destroyed after the lock is given back
    {
        Engine& engine = TheEngine();
        std::lock_guard lock(engine.mutex);
        // Extracting unlinks the node without destroying the component, so its image and texts are
        // freed after the inner block has released the lock. An unknown handle yields an empty
        // node and nothing happens.
        released = engine.components.extract(handle);
    }
}

void QVZ_SetScale(ComponentHandle handle, float pixelsPerMmX, float pixelsPerMmY)
{
    if (!UsableScale(pixelsPerMmX, pixelsPerMmY))
        return;
    Edit(handle, [&](Component& c) {
        // Setting the same scale again reports no change, so views can keep what they drew.
        if (c.scaleX == pixelsPerMmX && c.scaleY == pixelsPerMmY)
            return false;
        c.scaleX = pixelsPerMmX;
        c.scaleY = pixelsPerMmY;
        return true;
    });
}

void QVZ_SetDpi(ComponentHandle handle, int dotsPerMm)
{
    if (dotsPerMm <= 0)
        return;
    // exchange stores the new value and returns the old one: going from 8 to 12 compares 8 with 12
    // and reports a change, setting 12 again does not.
    Edit(handle, [&](Component& c) { return std::exchange(c.dotsPerMm, dotsPerMm) != dotsPerMm; });
}

void QVZ_SetRunMode(ComponentHandle handle, int mode)
{
    Edit(handle, [&](Component& c) { return std::exchange(c.runMode, mode) != mode; });
}

void QVZ_SetSelected(ComponentHandle handle, int number)
{
    Edit(handle, [&](Component& c) {
        // Negative numbers count as 0, so -1 on an unselected component changes nothing.
        const int selection = std::max(0, number);
        return std::exchange(c.selection, selection) != selection;
    });
}

int QVZ_IsSelected(ComponentHandle handle)
{
    return Query(handle, 0, [](const Component& c) { return c.selection > 0 ? 1 : 0; });
}

namespace {

// The scale a drawing uses: the one given when both are usable, else the
// component's last.
QPointF DrawingScale(const Component& component, float pixelsPerMmX, float pixelsPerMmY)
{
    // The pair is taken or dropped as a whole: one unusable value discards both, so a given x
    // scale is never mixed with a stored y scale.
    if (UsableScale(pixelsPerMmX, pixelsPerMmY))
        return QPointF(pixelsPerMmX, pixelsPerMmY);
    return QPointF(component.scaleX, component.scaleY);
}

} // namespace

namespace {

// Draws a copy of the component on the screen and answers the extent of
// what it drew when asked (revision 0: nothing drawn).
DrawExtent DrawOnScreen(ComponentHandle handle, QPainter* dc, float pixelsPerMmX, float pixelsPerMmY, bool extent)
{
    if (!dc)
        return {};
    const auto component = Snapshot(handle);
    if (!component)
        return {};
    const QPointF scale = DrawingScale(*component, pixelsPerMmX, pixelsPerMmY);
    // The component goes first so that the selection frame and handles lie on top of it.
    RenderComponent(*dc, *component, scale.x(), scale.y(), Target::Screen);
    if (component->selection > 0)
        RenderSelection(*dc, *component, scale.x(), scale.y());
    // The revision is that of the copy drawn, not the table's current one. If the component was
    // edited during the drawing, QVZ_GetRevision answers a different number and the caller can
    // tell its picture is out of date.
    return { component->revision, extent ? ScreenPixels(*component, scale.x(), scale.y()) : QRect() };
}

} // namespace

void QVZ_Draw(ComponentHandle handle, QPainter* dc, float pixelsPerMmX, float pixelsPerMmY)
{
    DrawOnScreen(handle, dc, pixelsPerMmX, pixelsPerMmY, false);
}

DrawExtent QVZ_DrawTracked(ComponentHandle handle, QPainter* dc, float pixelsPerMmX, float pixelsPerMmY)
{
    return DrawOnScreen(handle, dc, pixelsPerMmX, pixelsPerMmY, true);
}

std::uint64_t QVZ_GetRevision(ComponentHandle handle)
{
    return Query(handle, std::uint64_t(0), [](const Component& c) { return c.revision; });
}

DrawExtent QVZ_GetDrawExtent(ComponentHandle handle, float pixelsPerMmX, float pixelsPerMmY)
{
    // Laying a barcode's readable line out needs its font: that is done on a
    // copy, outside the engine's lock.
    std::optional<Component> barcode;
    // An empty result means either an unknown handle or a barcode; whether the barcode copy was
    // filled tells the two apart. Other kinds are measured in place, without a copy.
    std::optional<DrawExtent> extent = Query(handle, std::optional<DrawExtent>(), [&](const Component& c) {
        if (c.kind == KIND_CODEBAR) {
            barcode = DrawingCopy(c);
            return std::optional<DrawExtent>();
        }
        const QPointF scale = DrawingScale(c, pixelsPerMmX, pixelsPerMmY);
        return std::optional<DrawExtent>(DrawExtent { c.revision, ScreenPixels(c, scale.x(), scale.y()) });
    });
    if (barcode) {
        const QPointF scale = DrawingScale(*barcode, pixelsPerMmX, pixelsPerMmY);
        extent = DrawExtent { barcode->revision, ScreenPixels(*barcode, scale.x(), scale.y()) };
    }
    return extent.value_or(DrawExtent {});
}

void QVZ_Print(ComponentHandle handle, QPainter* dc, float dotsPerMmX, float dotsPerMmY)
{
    // Unlike QVZ_Draw, there is no falling back to the stored scale, which is in screen pixels per
    // mm. The selection is not drawn either.
    if (!dc || !UsableScale(dotsPerMmX, dotsPerMmY))
        return;
    const auto component = Snapshot(handle);
    if (component)
        RenderComponent(*dc, *component, dotsPerMmX, dotsPerMmY, Target::Printer);
}

ComponentKind QVZ_GetComponentKind(ComponentHandle handle)
{
    return Query(handle, KIND_NONE, [](const Component& c) { return c.kind; });
}

QString QVZ_GetComponentName(ComponentHandle handle)
{
    return Query(handle, QString(), [](const Component& c) { return ReadWideField(HeadOf(c.record).Name); });
}

void QVZ_SetComponentName(ComponentHandle handle, const QString& name)
{
    // The name is part of the record's bytes, so a different one makes Settled false. The next
    // QVZ_Encode then refits a barcode, but keeps its symbol because content and symbology
    // settings still match.
    Edit(handle, [&](Component& c) { WriteWideField(HeadOf(c.record).Name, name); });
}

void QVZ_SetComponentVarOrder(ComponentHandle handle, int order)
{
    Edit(handle, [&](Component& c) {
        // Texts and barcodes each hold this field in their own record type; other kinds are left
        // as they are.
        if (auto* text = std::get_if<TextAttribBlock>(&c.record))
            text->PrintVariable.VariantOrder = order;
        else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record))
            codebar->PrintVariable.VariantOrder = order;
    });
}

int QVZ_ComponentCount()
{
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    // The count holds for the moment of the lock; other threads may add or release components
    // before the caller uses it.
    return static_cast<int>(engine.components.size());
}

} // namespace pellanor::elemiq
