#pragma once
// What the open-label dialog reads of a label file to show it: the preview
// pictures at the heads of the files and the first label of a binary file.
// Every length is checked against the file before anything is read.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

// Preview pictures larger than this are not read.
inline constexpr qint64 kMaxPreviewBytes = qint64(64) << 20;

// How a file's first bytes say it may be shown: an XML label file ("pvx"), a
// binary label file (its preview chunk "JPEG" or a label stream 01 00 02 00),
// or anything else, which is never parsed.
enum class PreviewKind { Other, XmlLabel, BinaryLabel };
PreviewKind PreviewKindOf(const QByteArray& head);

// The preview chunk at the reader's position: "JPEG", u32 length, int32 width
// and height of the label in whole mm, then the JPEG bytes. Nullopt when the
// tag differs, the length passes the file's end or kMaxPreviewBytes, or a
// read comes up short.
struct PreviewChunk {
    int width = 0;
    int height = 0;
    QByteArray jpeg;
};
std::optional<PreviewChunk> ReadPreviewChunk(QIODevice& file);

// The picture of an XML label file: "JPEG" at 400, u32 length at 404, the
// bytes from 408; nullopt under the same checks.
std::optional<QByteArray> ReadXmlLabelPicture(QIODevice& file);

// Where a picture of the given size is drawn in an area: as large as fits
// 10 pixels inside every edge, keeping its shape; a portrait one fills the
// height and is centred across, a landscape or square one fills the width
// and is centred down.
QRect PictureFitRect(QSize area, QSize picture);

// The first label of a binary label file drawn (its fixed part), read
// without connecting its databases and without telling the user anything;
// a null image when the file holds no whole label.
QImage RenderFirstLabel(const QString& path);
