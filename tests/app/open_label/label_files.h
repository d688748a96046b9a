#pragma once
// Label files for the open-label tests: real ones from the model's writers
// and crafted ones with chosen preview heads.
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace open_label_test {

// JPEG bytes of a picture of one colour with a dark frame.
QByteArray JpegBytes(QSize size, QColor colour = QColor(40, 120, 200));

// A binary label file of one label widthMm x heightMm with a box, written by
// the model's writer: with its preview chunk (withPreview) or as the
// single-label stream without one. databaseFile: a text database the label
// connects to (may be missing). True when written.
bool WriteLabelFile(
    const QString& path, int widthMm, int heightMm, bool withPreview = true, const QString& databaseFile = QString());

// A preview chunk: "JPEG", the stored length (declaredLength, or the JPEG's
// when negative), width, height, then the JPEG bytes as given.
QByteArray PreviewChunkBytes(const QByteArray& jpeg, int widthMm, int heightMm, qint64 declaredLength = -1);

// An XML label file head: "pvx", zeros to 400, then (when jpeg is not null)
// "JPEG", its length and the bytes.
QByteArray PvxBytes(const QByteArray& jpeg);

bool WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace open_label_test
