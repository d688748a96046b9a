// Attribute records in and out: a record pushed from outside (a file, a
// property page) is made sane before the component takes it.
#include "platform/elemiq/elemiq.h"

#include "platform/elemiq/engine_internal.h"

#include <cstring>
#include <iterator>

namespace pellanor::elemiq {

namespace {

// A record read from a file is outside input: keep the previous value of a
// geometry field that is not a finite number, and no negative sizes.
void KeepGeometrySane(CommonHead& head, const CommonHead& previous)
{
    // The two arrays run in parallel: entry i in both must name the same field, or a bad value
    // would be replaced by the old value of a different one.
    float* fields[] = { &head.Left, &head.Top, &head.CenterX, &head.CenterY, &head.Width, &head.Height, &head.Angle,
        &head.SecondX, &head.SecondY };
    const float* old[] = { &previous.Left, &previous.Top, &previous.CenterX, &previous.CenterY, &previous.Width,
        &previous.Height, &previous.Angle, &previous.SecondX, &previous.SecondY };
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // A NaN Left over a previous 12.5 becomes 12.5; if the previous value is not finite
        // either, it becomes 0.
        if (!Finite(*fields[i]))
            *fields[i] = Finite(*old[i]) ? *old[i] : 0.0f;
        *fields[i] = WithinReach(*fields[i]);
    }
    // Must follow the loop: std::max(0.0f, NaN) yields 0, so a NaN width clamped first would
    // collapse to zero instead of keeping the previous size.
    head.Width = std::max(0.0f, head.Width);
    head.Height = std::max(0.0f, head.Height);
}

// Fallback for records where only the common head needs checking; overload resolution prefers the
// text and line versions below for their own types.
template <typename Record>
void Normalize(Record& incoming, const Record& previous)
{
    KeepGeometrySane(incoming.Common, previous.Common);
}

void Normalize(TextAttribBlock& incoming, const TextAttribBlock& previous)
{
    KeepGeometrySane(incoming.Common, previous.Common);
    // The size is held twice. A positive lfHeight that disagrees with the rounded FontSize wins:
    // 10.5 with lfHeight 14 gives 14 points, while 10.5 with lfHeight 11 agrees and stays 10.5.
    double points = incoming.FontSize;
    if (incoming.LogFont.lfHeight > 0 && incoming.LogFont.lfHeight != std::lround(points))
        points = incoming.LogFont.lfHeight;
    if (!Finite(points) || points <= 0)
        points = kDefaultFontPoints;
    // Saved before SetTextFontSize works on the record, so the fraction can be put back afterwards
    // if it still rounds to the resulting lfHeight.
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
    // Compared after the head was made sane, so a non-finite SecondX that fell back to its
    // previous value does not count as a change by the caller.
    const bool headChanged
        = incoming.Common.SecondX != previous.Common.SecondX || incoming.Common.SecondY != previous.Common.SecondY;
    const bool tailChanged = incoming.Right != previous.Right || incoming.Bottom != previous.Bottom;
    // With both pairs at (50, 20) and only Right set to 80, the head's end point becomes (80, 20).
    // If either tail value is not finite, neither is copied.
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

// Leaves out untouched and gives false when the component holds another record type.
template <typename Record>
bool GetAttrib(ComponentHandle handle, Record* out)
{
    if (!out)
        return false;
    return Query(handle, false, [out](const Component& c) {
        const auto* record = std::get_if<Record>(&c.record);
        if (!record)
            return false;
        // A byte copy, so the record types must stay trivially copyable; a QString member would
        // break this.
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
        // Normalizing works on a copy because current must still hold the previous values to
        // compare with and fall back on.
        Record incoming;
        std::memcpy(&incoming, &record, sizeof(Record));
        Normalize(incoming, *current);
        std::memcpy(current, &incoming, sizeof(Record));
        // A barcode not yet encoded takes the last branch and, like the plain shapes, gets its
        // frame from the record.
        if (c.kind == KIND_TEXT)
            Relayout(c);
        else if (c.kind == KIND_CODEBAR && c.barcodeEncoded)
            EncodeBarcodeOf(c); // symbology, options or module width may have changed
        else
            CommitAndShow(c, FrameOfRecord(c));
        // True means the record was stored; the outcome of encoding the barcode again is not
        // reflected here.
        applied = true;
    });
    return applied;
}

} // namespace

bool QVZ_GetTextAttrib(ComponentHandle h, TextAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetCodebarAttrib(ComponentHandle h, CodebarAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetLineAttrib(ComponentHandle h, LineAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetBoxAttrib(ComponentHandle h, BoxAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetEllipseAttrib(ComponentHandle h, EllipseAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetPictureAttrib(ComponentHandle h, PictureAttribBlock* out)
{
    return GetAttrib(h, out);
}
bool QVZ_GetRfidAttrib(ComponentHandle h, RfidAttribBlock* out)
{
    return GetAttrib(h, out);
}
// In the setters the argument's type picks the record type, so a component of another kind is left
// unchanged and the answer is false.
bool QVZ_SetTextAttrib(ComponentHandle h, const TextAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetCodebarAttrib(ComponentHandle h, const CodebarAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetLineAttrib(ComponentHandle h, const LineAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetBoxAttrib(ComponentHandle h, const BoxAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetEllipseAttrib(ComponentHandle h, const EllipseAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetPictureAttrib(ComponentHandle h, const PictureAttribBlock& r)
{
    return SetAttrib(h, r);
}
bool QVZ_SetRfidAttrib(ComponentHandle h, const RfidAttribBlock& r)
{
    return SetAttrib(h, r);
}

} // namespace pellanor::elemiq
