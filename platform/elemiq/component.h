#pragma once
// One engine component: its attribute record (committed state), the frame
// it is shown with (a pending move or stretch), and what drawing needs.
// Instances live in the engine's handle table under its mutex; drawing works
// on a copy. Qt's implicitly shared data never crosses from one thread to
// another: texts are copied deeply at the engine's edge, and the decoded
// image is shared read-only through a std::shared_ptr.
#include "common/records/attrib_records.h"
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/geometry.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellanor::elemiq {

using AttribRecord = std::variant<TextAttribBlock, CodebarAttribBlock, LineAttribBlock, BoxAttribBlock,
    EllipseAttribBlock, PictureAttribBlock, RfidAttribBlock>;

class ReferenceFontCache;

// A record's bytes as they stood at one moment, to tell later whether it
// changed since. Only the bytes of the record's own kind are held (a few
// kilobytes, less than the record type's room for its largest kind), and
// nothing until something is kept.
class RecordBytes {
public:
    void Keep(const AttribRecord& record);
    // Whether a record was kept and record holds the same kind and bytes.
    bool Same(const AttribRecord& record) const;

private:
    std::size_t m_kind = std::variant_npos; // the variant index kept
    std::vector<std::byte> m_bytes;
};

// A text laid out at the reference size (kTextReferencePixels per em).
struct TextLayout {
    QStringList lines;
    QList<double> lineWidths;
    double lineSpacing = 0;
    double ascent = 0;
    double width = 0;
    double averageCharWidth = 0;
};

struct Component {
    ComponentKind kind = KIND_NONE;
    // Grows with every change made to the component (engine-wide, so a count
    // is never seen on two components): what a view keeps of a drawing is
    // good while the count it was drawn at stands.
    std::uint64_t revision = 0;
    AttribRecord record;
    QString content;
    bool hasContent = false;

    Frame shown; // frame as drawn and hit-tested
    double shownFontSize = 0; // a text's font size while a stretch is pending
    bool pending = false; // shown differs from the record until QVZ_MoveFinish

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int dotsPerMm = 8;
    int runMode = 0;
    int selection = 0;
    QPointF firstPoint; // where the component was placed (QVZ_SetNextPoint)

    TextLayout layout;
    std::shared_ptr<ReferenceFontCache> fontCache; // the engine's own, never drawn from
    QString printerFontFile;

    QByteArray imageBytes;
    std::shared_ptr<const QImage> image; // null until decoded
    int imageDepth = 0; // bits per pixel of the image as decoded, before conversion

    // A barcode's symbol, shared read-only; null until encoded or when the
    // content was refused (barcodeError says why).
    std::shared_ptr<const EncodedSymbol> barcode;
    QString barcodeError;
    bool barcodeEncoded = false; // QVZ_Encode has been called
    // What the symbol was encoded from: the content and the symbology
    // settings (the encoder reads nothing else of the record).
    QString encodedContent;
    ZintSettings encodedZint {};
    std::uint64_t encodeCount = 0; // symbols encoded so far

    // The content and record as they stood after the content was last laid
    // out (text) or encoded and fitted (barcode); while both are unchanged
    // and no gesture is pending, doing it again would give the same state.
    QString settledContent;
    RecordBytes settledRecord;
};

// A copy with texts of its own, for drawing outside the engine's mutex.
Component DrawingCopy(const Component& component);
QString DetachedCopy(const QString& text);

CommonHead& HeadOf(AttribRecord& record);
const CommonHead& HeadOf(const AttribRecord& record);

// The frame the record describes.
Frame FrameOfRecord(const Component& component);
// Writes a frame into the record's position fields and everything derived
// from them (centre, text right and bottom, line end points, escapement).
void CommitFrame(Component& component, const Frame& frame);

} // namespace pellanor::elemiq
