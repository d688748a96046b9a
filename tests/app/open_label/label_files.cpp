/*
 * Builds label files for the tests in two ways: WriteLabelFile fills a model and hands it to the
 * model's own writers, while PreviewChunkBytes and PvxBytes assemble bytes by hand, so a test can
 * cut them or store a length that disagrees with the data. AppendU32 gives both crafted forms
 * their little-endian numbers, and WriteBytes puts such bytes on disk. No state is kept between
 * calls.
 */
#include "tests/app/open_label/label_files.h"

#include "common/text/wide_field.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "model/label_stream.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace open_label_test {

namespace {

void AppendU32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

} // namespace

QByteArray JpegBytes(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    // The painter must finish before the image is read for encoding.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

bool WriteLabelFile(const QString& path, int widthMm, int heightMm, bool withPreview, const QString& databaseFile)
{
    using namespace pellanor;
    CLabelModel label;
    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = float(widthMm);
    page.LabelSizeHeight = float(heightMm);
    page.PageSizeWidth = float(widthMm);
    page.PageSizeHeight = float(heightMm);
    label.SetPageAttrib(page);
    label.AddBox(2, 2);
    label.AddText(4, 4);
    label.AddBarcode(4, float(heightMm) / 2);
    if (!databaseFile.isEmpty()) {
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindText;
        WriteWideField(connection.Source, databaseFile);
        WriteWideField(connection.DbAlias, QStringLiteral("items"));
        label.SetConnections({ connection });
    }
    if (withPreview)
        return WriteBinaryContainer({ &label }, path);
    return SaveLabelFile(label, path) == 0;
}

QByteArray PreviewChunkBytes(const QByteArray& jpeg, int widthMm, int heightMm, qint64 declaredLength)
{
    QByteArray bytes("JPEG");
    // The signed 64-bit parameter leaves room for both the negative default and 0xFFFFFFFF, which
    // is stored as four FF bytes.
    AppendU32(bytes, quint32(declaredLength < 0 ? jpeg.size() : declaredLength));
    AppendU32(bytes, quint32(widthMm));
    AppendU32(bytes, quint32(heightMm));
    bytes.append(jpeg);
    return bytes;
}

QByteArray PvxBytes(const QByteArray& jpeg)
{
    QByteArray bytes("pvx");
    bytes.resize(400, '\0');
    // Tests for null, not empty: an empty but non-null array still gets the tag and a zero length.
    if (!jpeg.isNull()) {
        bytes.append("JPEG");
        AppendU32(bytes, quint32(jpeg.size()));
        bytes.append(jpeg);
    }
    return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace open_label_test
