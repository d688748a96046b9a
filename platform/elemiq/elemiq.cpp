#include "platform/elemiq/elemiq.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/barcode_commands.h"
#include "platform/elemiq/barcode_renderer.h"
#include "platform/elemiq/component.h"
#include "platform/elemiq/render.h"
#include "platform/elemiq/text_commands.h"
#include "platform/elemiq/text_layout.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace pellanor::elemiq {

namespace {

constexpr double kHitTolerancePixels = 2.0;
constexpr double kLineHitPixels = 3.0;
constexpr double kMinFontPoints = 1.0;
constexpr double kMaxFontPoints = 1000.0;
constexpr double kDefaultFontPoints = 12.0;
// No label, lace or page reaches farther than this (100 m); positions and
// sizes from outside are kept within it, so frames stay finite.
constexpr float kFarthestMm = 100000.0f;

struct Engine {
    std::mutex mutex;
    std::unordered_map<ComponentHandle, Component> components;
    ComponentHandle nextHandle = 1;
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// Runs fn on the component under the engine's mutex; nothing for handle 0 or
// a handle that is not alive.
template <typename Fn>
void Edit(ComponentHandle handle, Fn&& fn)
{
    if (handle == 0)
        return;
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    const auto it = engine.components.find(handle);
    if (it != engine.components.end())
        fn(it->second);
}

template <typename Result, typename Fn>
Result Query(ComponentHandle handle, Result fallback, Fn&& fn)
{
    if (handle == 0)
        return fallback;
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    const auto it = engine.components.find(handle);
    return it == engine.components.end() ? fallback : fn(it->second);
}

// A copy to draw from, taken under the mutex.
std::optional<Component> Snapshot(ComponentHandle handle)
{
    return Query(handle, std::optional<Component>(), [](const Component& c) { return std::optional<Component>(DrawingCopy(c)); });
}

bool Finite(double value)
{
    return std::isfinite(value);
}

float WithinReach(float mm)
{
    return std::clamp(mm, -kFarthestMm, kFarthestMm);
}

bool UsableScale(double sx, double sy)
{
    return Finite(sx) && Finite(sy) && sx > 0 && sy > 0;
}

bool SameRecord(const AttribRecord& a, const AttribRecord& b)
{
    return a.index() == b.index() && std::visit([&b](const auto& record) {
        using Record = std::decay_t<decltype(record)>;
        return std::memcmp(&record, &std::get<Record>(b), sizeof(Record)) == 0;
    }, a);
}

// Laying out or encoding the content again would change nothing: neither
// content nor record changed since it was last done, and no gesture is
// showing a frame of its own.
bool Settled(const Component& c)
{
    return c.settledRecord && !c.pending && c.content == c.settledContent && SameRecord(c.record, *c.settledRecord);
}

void MarkSettled(Component& c)
{
    c.settledContent = c.content;
    c.settledRecord = c.record;
}

// Lays a text out again after a change of content or font; its frame keeps
// its top-left corner.
void Relayout(Component& c)
{
    auto* text = std::get_if<TextAttribBlock>(&c.record);
    if (!text)
        return;
    c.layout = LayOutText(ReferenceFont(*text), c.content);
    const QSizeF size = TextFrameSize(c.layout, text->FontSize);
    const CommonHead& head = text->Common;
    Frame frame;
    frame.width = size.width();
    frame.height = size.height();
    frame.cx = head.Left + frame.width / 2;
    frame.cy = head.Top + frame.height / 2;
    frame.angle = head.Angle;
    const double mmPerUnit = EmMillimetres(text->FontSize) / kTextReferencePixels;
    text->AveCharWidth = static_cast<float>(c.layout.averageCharWidth * mmPerUnit);
    text->StandardWidth = text->AveCharWidth;
    CommitFrame(c, frame);
    c.shown = frame;
    c.shownFontSize = text->FontSize;
    c.pending = false;
    MarkSettled(c);
}

void SetTextFontSize(TextAttribBlock& text, double points)
{
    points = std::clamp(points, kMinFontPoints, kMaxFontPoints);
    text.FontSize = static_cast<float>(points);
    text.LogFont.lfHeight = static_cast<std::int32_t>(std::lround(points));
    text.FontHeight = text.LogFont.lfHeight;
}

// Makes the committed record the shown state again.
void ShowRecord(Component& c)
{
    c.shown = FrameOfRecord(c);
    if (const auto* text = std::get_if<TextAttribBlock>(&c.record))
        c.shownFontSize = text->FontSize;
    c.pending = false;
}

void CommitAndShow(Component& c, const Frame& frame)
{
    CommitFrame(c, frame);
    ShowRecord(c);
}

// A barcode's frame follows its symbol: as wide as its modules at the
// record's module width; 2D symbols also as high. The top-left corner stays.
void FitBarcodeFrame(Component& c)
{
    const auto* record = std::get_if<CodebarAttribBlock>(&c.record);
    if (!record || !c.barcode) {
        ShowRecord(c);
        return;
    }
    const CommonHead& head = record->Common;
    const QSizeF size = BarcodeFrameMm(*record, *c.barcode, head.Height);
    Frame frame = FrameOfRecord(c);
    frame.width = size.width();
    frame.height = size.height();
    frame.cx = head.Left + frame.width / 2;
    frame.cy = head.Top + frame.height / 2;
    CommitAndShow(c, frame);
}

// Encodes a barcode's content again when it or the symbology settings
// changed, and fits the frame to the symbol; a refused content leaves no
// symbol and the reason, which the component shows.
void EncodeBarcodeOf(Component& c)
{
    const auto* record = std::get_if<CodebarAttribBlock>(&c.record);
    if (!record)
        return;
    const bool sameInput = c.barcodeEncoded && c.content == c.encodedContent
        && std::memcmp(&record->Zint, &c.encodedZint, sizeof(ZintSettings)) == 0;
    if (!sameInput) {
        EncodeResult result = EncodeBarcode(*record, c.content);
        c.barcode = std::move(result.symbol);
        c.barcodeError = std::move(result.error);
        c.barcodeEncoded = true;
        c.encodedContent = c.content;
        c.encodedZint = record->Zint;
        ++c.encodeCount;
    }
    FitBarcodeFrame(c);
    MarkSettled(c);
}

// A record read from a file is outside input: keep the previous value of a
// geometry field that is not a finite number, and no negative sizes.
void KeepGeometrySane(CommonHead& head, const CommonHead& previous)
{
    float* fields[] = { &head.Left, &head.Top, &head.CenterX, &head.CenterY, &head.Width, &head.Height, &head.Angle,
        &head.SecondX, &head.SecondY };
    const float* old[] = { &previous.Left, &previous.Top, &previous.CenterX, &previous.CenterY, &previous.Width,
        &previous.Height, &previous.Angle, &previous.SecondX, &previous.SecondY };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (!Finite(*fields[i]))
            *fields[i] = Finite(*old[i]) ? *old[i] : 0.0f;
        *fields[i] = WithinReach(*fields[i]);
    }
    head.Width = std::max(0.0f, head.Width);
    head.Height = std::max(0.0f, head.Height);
}

template <typename Record>
void Normalize(Record& incoming, const Record& previous)
{
    KeepGeometrySane(incoming.Common, previous.Common);
}

void Normalize(TextAttribBlock& incoming, const TextAttribBlock& previous)
{
    KeepGeometrySane(incoming.Common, previous.Common);
    double points = incoming.FontSize;
    if (incoming.LogFont.lfHeight > 0 && incoming.LogFont.lfHeight != std::lround(points))
        points = incoming.LogFont.lfHeight;
    if (!Finite(points) || points <= 0)
        points = kDefaultFontPoints;
    const float exact = incoming.FontSize;
    SetTextFontSize(incoming, points);
    if (Finite(exact) && std::lround(exact) == incoming.LogFont.lfHeight)
        incoming.FontSize = exact; // keep a fractional size the font box rounds
}

// The line's end point is held twice; the pair that the caller changed wins
// (the head's pair when both changed).
void Normalize(LineAttribBlock& incoming, const LineAttribBlock& previous)
{
    KeepGeometrySane(incoming.Common, previous.Common);
    const bool headChanged
        = incoming.Common.SecondX != previous.Common.SecondX || incoming.Common.SecondY != previous.Common.SecondY;
    const bool tailChanged = incoming.Right != previous.Right || incoming.Bottom != previous.Bottom;
    if (tailChanged && !headChanged && Finite(incoming.Right) && Finite(incoming.Bottom)) {
        incoming.Common.SecondX = incoming.Right;
        incoming.Common.SecondY = incoming.Bottom;
    }
    if (!Finite(incoming.Thickness) || incoming.Thickness < 0)
        incoming.Thickness = previous.Thickness;
    incoming.Right = WithinReach(incoming.Right);
    incoming.Bottom = WithinReach(incoming.Bottom);
    incoming.Thickness = WithinReach(incoming.Thickness);
}

template <typename Record>
bool GetAttrib(ComponentHandle handle, Record* out)
{
    if (!out)
        return false;
    return Query(handle, false, [out](const Component& c) {
        const auto* record = std::get_if<Record>(&c.record);
        if (!record)
            return false;
        std::memcpy(out, record, sizeof(Record));
        return true;
    });
}

template <typename Record>
bool SetAttrib(ComponentHandle handle, const Record& record)
{
    bool applied = false;
    Edit(handle, [&](Component& c) {
        auto* current = std::get_if<Record>(&c.record);
        if (!current)
            return;
        Record incoming;
        std::memcpy(&incoming, &record, sizeof(Record));
        Normalize(incoming, *current);
        std::memcpy(current, &incoming, sizeof(Record));
        if (c.kind == KIND_TEXT)
            Relayout(c);
        else if (c.kind == KIND_CODEBAR && c.barcodeEncoded)
            EncodeBarcodeOf(c); // symbology, options or module width may have changed
        else
            CommitAndShow(c, FrameOfRecord(c));
        applied = true;
    });
    return applied;
}

ComponentHandle Add(AttribRecord record, ComponentKind kind, float x, float y)
{
    Component component;
    component.kind = kind;
    component.record = std::move(record);
    component.hasContent = kind == KIND_TEXT || kind == KIND_CODEBAR || kind == KIND_RFID;
    component.firstPoint = QPointF(x, y);
    if (kind == KIND_TEXT)
        Relayout(component);
    else
        ShowRecord(component);

    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    ComponentHandle handle = engine.nextHandle++;
    while (handle == 0 || engine.components.count(handle))
        handle = engine.nextHandle++;
    engine.components.emplace(handle, std::move(component));
    return handle;
}

QPointF LabelPointMm(const Component& c, int x, int y)
{
    return QPointF(x / static_cast<double>(c.scaleX), y / static_cast<double>(c.scaleY));
}

QRectF BoundingBoxMm(const Component& c)
{
    return c.shown.boundingBox();
}

// The frame of a line whose moving end follows the pointer; kept at 45-degree
// steps when asked.
Frame LineWithEnd(QPointF fixed, QPointF moving, bool fixedIsStart, double thickness, double fallbackAngle,
    bool keep)
{
    if (keep && moving != fixed) {
        const double direction = SnappedAngle(DirectionOf(fixed, moving), 45);
        const QPointF unit(std::cos(direction), -std::sin(direction));
        const QPointF offset = moving - fixed;
        const double length = std::max(0.0, offset.x() * unit.x() + offset.y() * unit.y());
        moving = fixed + unit * length;
    }
    return fixedIsStart ? LineFrame(fixed, moving, thickness, fallbackAngle)
                        : LineFrame(moving, fixed, thickness, fallbackAngle);
}

bool KeepsProportions(const Component& c)
{
    if (const auto* ellipse = std::get_if<EllipseAttribBlock>(&c.record))
        return ellipse->Circle != 0;
    if (const auto* picture = std::get_if<PictureAttribBlock>(&c.record))
        return picture->LockXY != 0;
    return false;
}

void StretchFrame(Component& c, int handleNumber, QPointF press, QPointF pointer, bool keep)
{
    const Frame base = FrameOfRecord(c);
    const QPointF delta = pointer - press;
    if (c.kind == KIND_LINE) {
        const auto side = LineHandleSide(handleNumber);
        if (!side)
            return;
        const bool movingStart = side->x < 0;
        const QPointF fixed = movingStart ? LineEnd(base) : LineStart(base);
        const QPointF moving = (movingStart ? LineStart(base) : LineEnd(base)) + delta;
        c.shown = LineWithEnd(fixed, moving, !movingStart, base.height, base.angle, keep);
        c.pending = true;
        return;
    }
    if (handleNumber == kRotationHandle) {
        const QPointF centre(base.cx, base.cy);
        if (pointer == centre || press == centre)
            return;
        double angle = base.angle + DirectionOf(centre, pointer) - DirectionOf(centre, press);
        if (keep)
            angle = SnappedAngle(angle, 15);
        c.shown = base;
        c.shown.angle = NormalizedAngle(angle);
        c.pending = true;
        return;
    }
    const auto side = BoxHandleSide(handleNumber);
    if (!side)
        return;
    const QPointF local = base.toLocal(delta);
    const double baseWidth = std::max<double>(base.width, kMinimumSizeMm);
    const double baseHeight = std::max<double>(base.height, kMinimumSizeMm);
    double width = base.width + side->x * local.x();
    double height = base.height + side->y * local.y();
    if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
        const double ratio = side->x == 0 ? height / baseHeight
            : side->y == 0                ? width / baseWidth
                                          : std::max(width / baseWidth, height / baseHeight);
        c.shownFontSize = std::clamp(text->FontSize * ratio, kMinFontPoints, kMaxFontPoints);
        const QSizeF size = TextFrameSize(c.layout, c.shownFontSize);
        width = size.width();
        height = size.height();
    } else {
        width = std::max<double>(width, kMinimumSizeMm);
        height = std::max<double>(height, kMinimumSizeMm);
        if ((keep || KeepsProportions(c)) && side->x != 0 && side->y != 0) {
            const double factor = std::max(width / baseWidth, height / baseHeight);
            width = baseWidth * factor;
            height = baseHeight * factor;
        }
    }
    c.shown = ResizedKeepingOpposite(base, *side, width, height);
    c.pending = true;
}

// Applies a change to the font of a text (laid out again) or a barcode's
// human-readable line.
template <typename Fn>
void EditFont(ComponentHandle handle, Fn&& fn)
{
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            fn(text->LogFont);
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            fn(codebar->LogFont);
            FitBarcodeFrame(c);
        }
    });
}

} // namespace

ComponentHandle QVZ_AddText(QPainter*, float x, float y)
{
    return Add(DefaultTextAttrib(x, y), KIND_TEXT, x, y);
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
    Component released; // destroyed after the lock is given back
    {
        Engine& engine = TheEngine();
        std::lock_guard lock(engine.mutex);
        const auto it = engine.components.find(handle);
        if (it == engine.components.end())
            return;
        released = std::move(it->second);
        engine.components.erase(it);
    }
}

bool QVZ_GetTextAttrib(ComponentHandle h, TextAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetCodebarAttrib(ComponentHandle h, CodebarAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetLineAttrib(ComponentHandle h, LineAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetBoxAttrib(ComponentHandle h, BoxAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetEllipseAttrib(ComponentHandle h, EllipseAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetPictureAttrib(ComponentHandle h, PictureAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_GetRfidAttrib(ComponentHandle h, RfidAttribBlock* out) { return GetAttrib(h, out); }
bool QVZ_SetTextAttrib(ComponentHandle h, const TextAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetCodebarAttrib(ComponentHandle h, const CodebarAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetLineAttrib(ComponentHandle h, const LineAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetBoxAttrib(ComponentHandle h, const BoxAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetEllipseAttrib(ComponentHandle h, const EllipseAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetPictureAttrib(ComponentHandle h, const PictureAttribBlock& r) { return SetAttrib(h, r); }
bool QVZ_SetRfidAttrib(ComponentHandle h, const RfidAttribBlock& r) { return SetAttrib(h, r); }

void QVZ_SetContent(ComponentHandle handle, const QString& content)
{
    Edit(handle, [&](Component& c) {
        if (!c.hasContent || (content == c.content && Settled(c)))
            return;
        c.content = DetachedCopy(content);
        Relayout(c);
    });
}

void QVZ_Encode(ComponentHandle handle)
{
    Edit(handle, [](Component& c) {
        if (Settled(c))
            return; // a record step that left this content as it was
        if (c.kind == KIND_CODEBAR)
            EncodeBarcodeOf(c);
        else
            Relayout(c);
    });
}

std::optional<QString> QVZ_GetContent(ComponentHandle handle)
{
    return Query(handle, std::optional<QString>(),
        [](const Component& c) { return c.hasContent ? std::optional<QString>(DetachedCopy(c.content)) : std::nullopt; });
}

void QVZ_SetScale(ComponentHandle handle, float pixelsPerMmX, float pixelsPerMmY)
{
    if (!UsableScale(pixelsPerMmX, pixelsPerMmY))
        return;
    Edit(handle, [&](Component& c) {
        c.scaleX = pixelsPerMmX;
        c.scaleY = pixelsPerMmY;
    });
}

void QVZ_SetDpi(ComponentHandle handle, int dotsPerMm)
{
    if (dotsPerMm <= 0)
        return;
    Edit(handle, [&](Component& c) { c.dotsPerMm = dotsPerMm; });
}

void QVZ_SetRunMode(ComponentHandle handle, int mode)
{
    Edit(handle, [&](Component& c) { c.runMode = mode; });
}

void QVZ_SetSelected(ComponentHandle handle, int number)
{
    Edit(handle, [&](Component& c) { c.selection = std::max(0, number); });
}

int QVZ_IsSelected(ComponentHandle handle)
{
    return Query(handle, 0, [](const Component& c) { return c.selection > 0 ? 1 : 0; });
}

void QVZ_Draw(ComponentHandle handle, QPainter* dc, float pixelsPerMmX, float pixelsPerMmY)
{
    if (!dc)
        return;
    const auto component = Snapshot(handle);
    if (!component)
        return;
    double sx = component->scaleX, sy = component->scaleY;
    if (UsableScale(pixelsPerMmX, pixelsPerMmY)) {
        sx = pixelsPerMmX;
        sy = pixelsPerMmY;
    }
    RenderComponent(*dc, *component, sx, sy, Target::Screen);
    if (component->selection > 0)
        RenderSelection(*dc, *component, sx, sy);
}

void QVZ_Print(ComponentHandle handle, QPainter* dc, float dotsPerMmX, float dotsPerMmY)
{
    if (!dc || !UsableScale(dotsPerMmX, dotsPerMmY))
        return;
    const auto component = Snapshot(handle);
    if (component)
        RenderComponent(*dc, *component, dotsPerMmX, dotsPerMmY, Target::Printer);
}

int QVZ_PointInSelf(ComponentHandle handle, int x, int y)
{
    return Query(handle, 0, [&](const Component& c) {
        const Frame& f = c.shown;
        const QPointF local = f.toLocal(LabelPointMm(c, x, y) - QPointF(f.cx, f.cy));
        const double pixelMm = 1.0 / std::min(c.scaleX, c.scaleY);
        const double tolerance = kHitTolerancePixels * pixelMm;
        const double halfHeight = c.kind == KIND_LINE ? std::max(f.height / 2, kLineHitPixels * pixelMm)
                                                      : f.height / 2 + tolerance;
        return std::abs(local.x()) <= f.width / 2 + tolerance && std::abs(local.y()) <= halfHeight ? 1 : 0;
    });
}

int QVZ_PointInFocus(ComponentHandle handle, int x, int y)
{
    return Query(handle, kNoHandle, [&](const Component& c) {
        if (c.selection == 0)
            return kNoHandle;
        for (int number : kHandleNumbers) {
            const auto side = HandleSideOf(c, number);
            if (!side)
                continue;
            const QPointF mm = HandlePointMm(c, *side);
            const double hx = WholePixels(mm.x() * c.scaleX);
            const double hy = WholePixels(mm.y() * c.scaleY);
            if (std::abs(x - hx) <= kHandleHalfSize && std::abs(y - hy) <= kHandleHalfSize)
                return number;
        }
        return kNoHandle;
    });
}

std::optional<QPointF> QVZ_GetHandlePosition(ComponentHandle handle, int handleNumber)
{
    return Query(handle, std::optional<QPointF>(), [&](const Component& c) -> std::optional<QPointF> {
        const auto side = HandleSideOf(c, handleNumber);
        if (!side)
            return std::nullopt;
        const QPointF mm = HandlePointMm(c, *side);
        return QPointF(mm.x() * c.scaleX, mm.y() * c.scaleY);
    });
}

int QVZ_SelfInRect(ComponentHandle handle, const QRect& rect)
{
    return Query(handle, 0, [&](const Component& c) {
        const double left = std::min(rect.left(), rect.right());
        const double right = std::max(rect.left(), rect.right());
        const double top = std::min(rect.top(), rect.bottom());
        const double bottom = std::max(rect.top(), rect.bottom());
        const QRectF box = BoundingBoxMm(c);
        const bool inside = box.left() * c.scaleX >= left && box.right() * c.scaleX <= right
            && box.top() * c.scaleY >= top && box.bottom() * c.scaleY <= bottom;
        return inside ? 1 : 0;
    });
}

QRect QVZ_GetCrisisRect(ComponentHandle handle)
{
    return Query(handle, QRect(), [](const Component& c) {
        const QRectF box = BoundingBoxMm(c);
        // Rotation leaves float noise; an edge within a thousandth of a pixel
        // of a whole pixel is on it.
        // A far-off frame is cut at the edge of the int range.
        const auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-3 ? std::round(v) : v; };
        const auto low = [&](double v) { return WholePixels(std::floor(snap(v))); };
        const auto high = [&](double v) { return WholePixels(std::ceil(snap(v))); };
        return QRect(QPoint(low(box.left() * c.scaleX), low(box.top() * c.scaleY)),
            QPoint(high(box.right() * c.scaleX) - 1, high(box.bottom() * c.scaleY) - 1));
    });
}

QRectF QVZ_GetCrisisRectMm(ComponentHandle handle)
{
    return Query(handle, QRectF(), [](const Component& c) { return BoundingBoxMm(c); });
}

void QVZ_MoveTo(ComponentHandle handle, float x, float y)
{
    if (!Finite(x) || !Finite(y))
        return;
    x = WithinReach(x);
    y = WithinReach(y);
    Edit(handle, [&](Component& c) {
        const Frame frame = FrameOfRecord(c);
        const QPointF topLeft = c.kind == KIND_LINE ? LineStart(frame)
                                                    : QPointF(frame.cx - frame.width / 2, frame.cy - frame.height / 2);
        CommitAndShow(c, frame.movedBy(x - topLeft.x(), y - topLeft.y()));
    });
}

void QVZ_Moving(ComponentHandle handle, float dx, float dy)
{
    if (!Finite(dx) || !Finite(dy))
        return;
    Edit(handle, [&](Component& c) {
        ShowRecord(c);
        c.shown = c.shown.movedBy(dx, dy);
        c.pending = true;
    });
}

void QVZ_MoveFinish(ComponentHandle handle)
{
    Edit(handle, [](Component& c) {
        if (!c.pending)
            return;
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            const Frame shown = c.shown;
            SetTextFontSize(*text, c.shownFontSize);
            CommitFrame(c, shown);
            Relayout(c);
            return;
        }
        auto* codebar = std::get_if<CodebarAttribBlock>(&c.record);
        if (codebar && c.barcode && std::abs(c.shown.width - codebar->Common.Width) > 1e-4) {
            // Stretching a barcode changes its module width; the frame then
            // follows the symbol again.
            const Frame shown = c.shown;
            codebar->BarWidth = static_cast<float>(shown.width / c.barcode->columns);
            CommitFrame(c, shown);
            FitBarcodeFrame(c);
            return;
        }
        CommitAndShow(c, c.shown);
    });
}

void QVZ_Stretch(ComponentHandle handle, int handleNumber, float pressX, float pressY, float x, float y,
    int keepProportions)
{
    if (!Finite(pressX) || !Finite(pressY) || !Finite(x) || !Finite(y))
        return;
    Edit(handle, [&](Component& c) {
        ShowRecord(c);
        StretchFrame(c, handleNumber, QPointF(pressX, pressY), QPointF(x, y), keepProportions != 0);
    });
}

void QVZ_SetNextPoint(ComponentHandle handle, float x, float y, int keepProportions)
{
    if (!Finite(x) || !Finite(y))
        return;
    Edit(handle, [&](Component& c) {
        const Frame frame = FrameOfRecord(c);
        if (c.kind == KIND_LINE) {
            CommitAndShow(c, LineWithEnd(LineStart(frame), QPointF(x, y), true, frame.height, frame.angle,
                keepProportions != 0));
            return;
        }
        if (c.kind != KIND_BOX && c.kind != KIND_ELLIPSE)
            return;
        double dx = x - c.firstPoint.x();
        double dy = y - c.firstPoint.y();
        if (keepProportions) {
            const double side = std::max(std::abs(dx), std::abs(dy));
            dx = dx < 0 ? -side : side;
            dy = dy < 0 ? -side : side;
        }
        Frame next;
        next.width = std::max<double>(std::abs(dx), kMinimumSizeMm);
        next.height = std::max<double>(std::abs(dy), kMinimumSizeMm);
        next.cx = std::min(c.firstPoint.x(), c.firstPoint.x() + dx) + next.width / 2;
        next.cy = std::min(c.firstPoint.y(), c.firstPoint.y() + dy) + next.height / 2;
        CommitAndShow(c, next);
    });
}

void QVZ_ShiftVert(ComponentHandle handle, float mm)
{
    if (!Finite(mm))
        return;
    Edit(handle, [&](Component& c) { CommitAndShow(c, FrameOfRecord(c).movedBy(mm, 0)); });
}

void QVZ_ShiftHori(ComponentHandle handle, float mm)
{
    if (!Finite(mm))
        return;
    Edit(handle, [&](Component& c) { CommitAndShow(c, FrameOfRecord(c).movedBy(0, mm)); });
}

float QVZ_GetComponentAngle(ComponentHandle handle)
{
    return Query(handle, 0.0f, [](const Component& c) {
        // Rounded to a thousandth of a degree, so an angle set as 30 degrees
        // in radians reads back as 30 and not 29.99998.
        const double degrees = HeadOf(c.record).Angle * 180.0 / std::numbers::pi;
        return static_cast<float>(std::round(degrees * 1000) / 1000);
    });
}

void QVZ_SetComponentAngle(ComponentHandle handle, float radians)
{
    if (!Finite(radians))
        return;
    Edit(handle, [&](Component& c) {
        Frame frame = FrameOfRecord(c);
        frame.angle = radians;
        CommitAndShow(c, frame);
    });
}

float QVZ_GetComponentLeft(ComponentHandle handle)
{
    return Query(handle, 0.0f, [](const Component& c) { return HeadOf(c.record).Left; });
}

float QVZ_GetComponentTop(ComponentHandle handle)
{
    return Query(handle, 0.0f, [](const Component& c) { return HeadOf(c.record).Top; });
}

namespace {

// Left, top, width or height set directly (background pictures); a line
// keeps its start point for a new length and moves whole for a new corner.
enum class FrameField { Left, Top, Width, Height };

void SetFrameField(ComponentHandle handle, FrameField field, float mm)
{
    if (!Finite(mm))
        return;
    mm = WithinReach(mm);
    Edit(handle, [&](Component& c) {
        if (c.kind == KIND_TEXT && (field == FrameField::Width || field == FrameField::Height))
            return; // a text's frame follows its content
        Frame frame = FrameOfRecord(c);
        const double size = std::max(0.0f, mm);
        if (c.kind == KIND_LINE) {
            const QPointF start = LineStart(frame);
            switch (field) {
            case FrameField::Left: frame = frame.movedBy(mm - start.x(), 0); break;
            case FrameField::Top: frame = frame.movedBy(0, mm - start.y()); break;
            case FrameField::Width:
                frame = ResizedKeepingOpposite(frame, HandleSide { 1, 0 }, size, frame.height);
                break;
            case FrameField::Height: frame.height = size; break;
            }
            CommitAndShow(c, frame);
            return;
        }
        CommonHead& head = HeadOf(c.record);
        switch (field) {
        case FrameField::Left: head.Left = mm; break;
        case FrameField::Top: head.Top = mm; break;
        case FrameField::Width: head.Width = static_cast<float>(size); break;
        case FrameField::Height: head.Height = static_cast<float>(size); break;
        }
        CommitAndShow(c, FrameOfRecord(c));
    });
}

} // namespace

void QVZ_SetLeft(ComponentHandle handle, float mm) { SetFrameField(handle, FrameField::Left, mm); }
void QVZ_SetTop(ComponentHandle handle, float mm) { SetFrameField(handle, FrameField::Top, mm); }
void QVZ_SetWidth(ComponentHandle handle, float mm) { SetFrameField(handle, FrameField::Width, mm); }
void QVZ_SetHeight(ComponentHandle handle, float mm) { SetFrameField(handle, FrameField::Height, mm); }

void QVZ_SetPicture(ComponentHandle handle, const PictureBuffer* buffer)
{
    QByteArray bytes;
    if (buffer && buffer->Size > 0 && buffer->Data)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer->Data), buffer->Size);
    Edit(handle, [&](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        picture->PictureSize = static_cast<std::int32_t>(bytes.size());
        c.imageBytes = std::move(bytes); // never shared with the calling thread
        c.image.reset();
    });
}

void QVZ_PreparePicture(ComponentHandle handle)
{
    Edit(handle, [](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        QImage image;
        if (!c.imageBytes.isEmpty())
            image = QImage::fromData(c.imageBytes);
        if (image.isNull()) {
            c.image.reset();
            return;
        }
        c.image = std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // The first image a picture gets sets its frame's aspect; an image
        // that replaces another keeps the frame the user made.
        const bool firstImage = picture->OrginalWidth <= 0 || picture->OrginalHeight <= 0;
        picture->OrginalWidth = image.width();
        picture->OrginalHeight = image.height();
        picture->BitsPerPixel = image.depth();
        if (firstImage && !picture->Repeat && image.width() > 0) {
            picture->Common.Height = picture->Common.Width * image.height() / image.width();
            CommitAndShow(c, FrameOfRecord(c));
        }
    });
}

void QVZ_SetRepeat(ComponentHandle handle, int repeat, int across, int heightMm)
{
    Edit(handle, [&](Component& c) {
        auto* picture = std::get_if<PictureAttribBlock>(&c.record);
        if (!picture)
            return;
        picture->Repeat = repeat ? 1 : 0;
        picture->RepeatWidth = across;
        picture->RepeatHeight = heightMm;
        if (picture->Repeat)
            picture->Common.Height
                = std::max(kMinimumSizeMm, WithinReach(static_cast<float>(heightMm) - picture->Common.Top));
        CommitAndShow(c, FrameOfRecord(c));
    });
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
    Edit(handle, [&](Component& c) { WriteWideField(HeadOf(c.record).Name, name); });
}

void QVZ_SetComponentVarOrder(ComponentHandle handle, int order)
{
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record))
            text->PrintVariable.VariantOrder = order;
        else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record))
            codebar->PrintVariable.VariantOrder = order;
    });
}

LOGFONTW QVZ_GetLogFont(ComponentHandle handle)
{
    LOGFONTW none;
    std::memset(&none, 0, sizeof none);
    return Query(handle, none, [&](const Component& c) {
        if (const auto* text = std::get_if<TextAttribBlock>(&c.record))
            return text->LogFont;
        if (const auto* codebar = std::get_if<CodebarAttribBlock>(&c.record))
            return codebar->LogFont;
        return none;
    });
}

void QVZ_SetFontName(ComponentHandle handle, const QString& face, const QString& printerFontFile, int bitmapFont,
    int heightDots)
{
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            WriteWideField(text->LogFont.lfFaceName, face);
            text->IsBitmapFont = bitmapFont ? 1 : 0;
            c.printerFontFile = bitmapFont ? DetachedCopy(printerFontFile) : QString();
            if (bitmapFont && heightDots > 0) {
                text->BitmapDots = heightDots;
                WriteWideField(text->BitmapFontName, face);
                // Shown at the height it prints with.
                SetTextFontSize(*text, heightDots / static_cast<double>(c.dotsPerMm) / EmMillimetres(1.0));
            }
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            WriteWideField(codebar->LogFont.lfFaceName, face);
            WriteWideField(codebar->FontName, face);
            FitBarcodeFrame(c);
        }
    });
}

void QVZ_SetFontSize(ComponentHandle handle, int size)
{
    if (size < 1)
        return;
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            SetTextFontSize(*text, size);
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            codebar->FontSize = size;
            codebar->LogFont.lfHeight = size;
            FitBarcodeFrame(c);
        }
    });
}

void QVZ_SetFontBold(ComponentHandle handle, int bold)
{
    EditFont(handle, [&](LOGFONTW& font) { font.lfWeight = bold ? 700 : 400; });
}

void QVZ_SetFontItalic(ComponentHandle handle, int italic)
{
    EditFont(handle, [&](LOGFONTW& font) { font.lfItalic = italic ? 1 : 0; });
}

void QVZ_SetFontUnderLine(ComponentHandle handle, int underline)
{
    EditFont(handle, [&](LOGFONTW& font) { font.lfUnderline = underline ? 1 : 0; });
}

QString QVZ_GetEncodeError(ComponentHandle handle)
{
    return Query(handle, QString(), [](const Component& c) {
        if (c.kind != KIND_CODEBAR || c.barcode)
            return QString();
        return c.barcodeEncoded ? DetachedCopy(c.barcodeError) : QStringLiteral("Not encoded");
    });
}

int QVZ_GeneratePrintInstruct(ComponentHandle handle, std::string* command, int mode, const QString& content,
    float x, float y, int rotationDegrees)
{
    if (command)
        command->clear();
    if (!command || (mode != PRINT_JOB && mode != PRINT_TEMPLATE) || !Finite(x) || !Finite(y))
        return INSTRUCT_NOT_SUPPORTED;
    // Work on a copy, so that encoding the printed content runs outside the
    // engine's lock.
    const std::optional<Component> component = Snapshot(handle);
    if (!component)
        return INSTRUCT_NOT_SUPPORTED;
    CommandPlacement placement;
    placement.leftMm = x;
    placement.topMm = y;
    placement.rotationDegrees = rotationDegrees;
    placement.dotsPerMm = component->dotsPerMm;
    if (const auto* text = std::get_if<TextAttribBlock>(&component->record))
        return TextPrinterCommand(*text, static_cast<PrintInstructMode>(mode), content, placement, *command);
    if (component->kind != KIND_CODEBAR)
        return INSTRUCT_NOT_SUPPORTED;
    const auto& record = std::get<CodebarAttribBlock>(component->record);
    const Symbology* symbology = FindSymbology(record.Zint.symbology);
    if (!symbology || symbology->printer == PrinterSymbol::None)
        return INSTRUCT_NOT_SUPPORTED;
    std::shared_ptr<const EncodedSymbol> symbol = component->barcode;
    // The component's symbol serves when it was encoded from the printed
    // content with these settings (a print job usually prints what it shows).
    const bool shownContent = component->barcodeEncoded && content == component->encodedContent
        && std::memcmp(&record.Zint, &component->encodedZint, sizeof(ZintSettings)) == 0;
    if (mode == PRINT_JOB && !shownContent) {
        EncodeResult printed = EncodeBarcode(record, content);
        if (!printed.symbol)
            return INSTRUCT_REFUSED;
        symbol = std::move(printed.symbol);
    }
    if (!symbol)
        return INSTRUCT_REFUSED;
    return BarcodePrinterCommand(record, *symbol, static_cast<PrintInstructMode>(mode), content, placement, *command);
}

std::uint64_t QVZ_GetEncodeCount(ComponentHandle handle)
{
    return Query(handle, std::uint64_t(0), [](const Component& c) { return c.encodeCount; });
}

int QVZ_ComponentCount()
{
    Engine& engine = TheEngine();
    std::lock_guard lock(engine.mutex);
    return static_cast<int>(engine.components.size());
}

} // namespace pellanor::elemiq
