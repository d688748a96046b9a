/*
 * Translates between a component's stored record and the geometry used to edit and draw it, and
 * copies or compares whole records. FrameOfRecord reads a frame out of the record and CommitFrame
 * writes one back, both treating a line by its end points and everything else by its top-left
 * corner and size. RecordBytes remembers a record's raw bytes so that a later change can be
 * noticed, and DrawingCopy builds a component for drawing whose strings are its own.
 */
#include "platform/elemiq/component.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

namespace pellanor::elemiq {

// The visit compiles only while every block type in the variant has a Common member. The reference
// points into the record and dies when another block type is assigned to it.
CommonHead& HeadOf(AttribRecord& record)
{
    return std::visit([](auto& r) -> CommonHead& { return r.Common; }, record);
}

const CommonHead& HeadOf(const AttribRecord& record)
{
    return std::visit([](const auto& r) -> const CommonHead& { return r.Common; }, record);
}

namespace {

std::span<const std::byte> BytesOf(const AttribRecord& record)
{
    return std::visit([](const auto& r) { return std::as_bytes(std::span(&r, 1)); }, record);
}

} // namespace

void RecordBytes::Keep(const AttribRecord& record)
{
    const std::span<const std::byte> bytes = BytesOf(record);
    m_kind = record.index();
    m_bytes.assign(bytes.begin(), bytes.end());
}

bool RecordBytes::Same(const AttribRecord& record) const
{
    const std::span<const std::byte> bytes = BytesOf(record);
    // The kind is compared first because two block types of equal size could hold equal bytes. The
    // size test keeps memcmp within both buffers and makes an object that kept nothing differ from
    // any record. The comparison is bitwise, so 0.0 and -0.0 count as a change.
    return m_kind == record.index() && m_bytes.size() == bytes.size()
        && std::memcmp(m_bytes.data(), bytes.data(), bytes.size()) == 0;
}

Frame FrameOfRecord(const Component& component)
{
    const CommonHead& head = HeadOf(component.record);
    if (const auto* line = std::get_if<LineAttribBlock>(&component.record)) {
        return LineFrame(
            QPointF(head.Left, head.Top), QPointF(head.SecondX, head.SecondY), line->Thickness, head.Angle);
    }
    Frame frame;
    frame.width = head.Width;
    frame.height = head.Height;
    // The centre comes from the corner and size, not from the stored CenterX: Left 10 with Width
    // 30 gives 25.
    frame.cx = head.Left + frame.width / 2;
    frame.cy = head.Top + frame.height / 2;
    frame.angle = head.Angle;
    return frame;
}

QString DetachedCopy(const QString& text)
{
    // Building from pointer and length allocates new characters, where a plain QString copy would
    // share the buffer. Null is handled apart because this constructor would turn it into an
    // empty, non-null string.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

Component DrawingCopy(const Component& component)
{
    // Built member by member in place: a record is kilobytes, made once.
    TextLayout layout;
    for (const QString& line : component.layout.lines)
        layout.lines.append(DetachedCopy(line));
    layout.lineWidths = QList<double>(component.layout.lineWidths.cbegin(), component.layout.lineWidths.cend());
    layout.lineSpacing = component.layout.lineSpacing;
    layout.ascent = component.layout.ascent;
    layout.width = component.layout.width;
    layout.averageCharWidth = component.layout.averageCharWidth;
    // Designated initialisers must follow the members' declaration order, and a member left out
    // silently takes its default, so a new field that drawing needs has to be added here too.
    return Component {
        .kind = component.kind,
        .revision = component.revision,
        .record = component.record,
        .content = DetachedCopy(component.content),
        .hasContent = component.hasContent,
        .shown = component.shown,
        .shownFontSize = component.shownFontSize,
        .pending = component.pending,
        .scaleX = component.scaleX,
        .scaleY = component.scaleY,
        .dotsPerMm = component.dotsPerMm,
        .runMode = component.runMode,
        .selection = component.selection,
        .firstPoint = component.firstPoint,
        .layout = std::move(layout),
        .fontCache = nullptr, // the engine's own
        .printerFontFile = QString(),
        .imageBytes = QByteArray(), // the decoded image is drawn
        .image = component.image,
        .barcode = component.barcode,
        .barcodeError = DetachedCopy(component.barcodeError),
        .barcodeEncoded = component.barcodeEncoded,
        .encodedContent = DetachedCopy(component.encodedContent),
        .encodedZint = component.encodedZint,
        .encodeCount = component.encodeCount,
        .settledContent = QString(),
        .settledRecord = RecordBytes(),
    };
}

void CommitFrame(Component& component, const Frame& frame)
{
    CommonHead& head = HeadOf(component.record);
    head.CenterX = static_cast<float>(frame.cx);
    head.CenterY = static_cast<float>(frame.cy);
    head.Width = static_cast<float>(frame.width);
    head.Height = static_cast<float>(frame.height);
    head.Angle = static_cast<float>(frame.angle);
    if (auto* line = std::get_if<LineAttribBlock>(&component.record)) {
        const QPointF start = LineStart(frame);
        const QPointF end = LineEnd(frame);
        head.Left = static_cast<float>(start.x());
        head.Top = static_cast<float>(start.y());
        // A line's second end is stored twice, in the head and in the line's own block, and both
        // must move together.
        head.SecondX = line->Right = static_cast<float>(end.x());
        head.SecondY = line->Bottom = static_cast<float>(end.y());
        line->Thickness = static_cast<float>(frame.height);
        return;
    }
    // Inverse of FrameOfRecord: centre 25 and width 30 give Left 10. The corner is that of the
    // unrotated frame, as the angle is stored separately.
    head.Left = static_cast<float>(frame.cx - frame.width / 2);
    head.Top = static_cast<float>(frame.cy - frame.height / 2);
    if (auto* text = std::get_if<TextAttribBlock>(&component.record)) {
        head.SecondX = head.Left + head.Width;
        head.SecondY = head.Top + head.Height;
        // Escapement in tenths of a degree, as the font of a Windows text.
        const double degrees = std::fmod(frame.angle * 180.0 / std::numbers::pi, 360.0);
        // Negative angles are first brought into one positive turn, so -90 degrees becomes 270 and
        // is stored as 2700. The final remainder catches rounding up to a full turn: 359.97
        // degrees rounds to 3600 and is stored as 0.
        text->LogFont.lfEscapement
            = static_cast<std::int32_t>(std::lround((degrees < 0 ? degrees + 360 : degrees) * 10)) % 3600;
    }
}

} // namespace pellanor::elemiq
