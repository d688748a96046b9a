#pragma once
// Files whose reading library can loop or allocate without end on damaged
// input are read by a reader program of their own, the file reader
// (file_reader/: Access files, .xls workbooks), built beside the program. It streams what it reads back as frames
// (reader_frames.h); the program bounds its memory, the time it may go
// without writing a frame and what it may write to standard error, and ends
// it at Cancel, when the reading stops early and when the program ends.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rowvane {

struct ReaderBounds {
    // The reader's data (its heap): the library's own structures, never the
    // rows, which it writes out as it reads them.
    std::size_t memoryBytes = std::size_t { 256 } << 20;
    // The longest time without a frame: far more than any page of a file
    // takes, reached only by a reader that has stopped making progress.
    int quietMilliseconds = 20'000;
    // What the reader may write to standard error (the library's warnings):
    // a file that makes it write more is damaged.
    qint64 errorBytes = 64 << 10;
};

enum class ReaderEnd {
    Done, // every frame asked for came
    Stopped, // a frame's handler stopped the reading
    Cancelled, // the reading was cancelled (reading_cancel.h)
    Broken, // the reader crashed, ran out of its bounds or ended early
    NotStarted, // the reader program could not be started
};

// Handles one frame: kind and payload. False stops the reading.
using FrameHandler = std::function<bool(char kind, QByteArrayView payload)>;

// Runs program with arguments, handing every frame but the closing one to
// onFrame, until the reader is done, stopped or ended; the reader is gone
// when this returns.
ReaderEnd RunReader(
    const QString& program, const QStringList& arguments, const ReaderBounds& bounds, const FrameHandler& onFrame);

// A reader program of that name in the program's own folder.
QString ReaderProgramPath(const QString& name);

struct Reader {
    QString program;
    ReaderBounds bounds;
};

// The file reader beside the program within these bounds, or the stand-in
// a test set.
Reader FileReader(const ReaderBounds& bounds);

// For tests: another reader program for every file (empty: the file
// reader) and its bounds.
void SetFileReaderForTesting(const QString& program, const ReaderBounds& bounds);

// Why a file is not read when its reader cannot be started.
QString ReaderNotStartedMessage(const QString& program);

// Takes a frame's payload apart in order. A read past its end gives zero or
// nothing and leaves the reader no longer Ok.
class PayloadReader {
public:
    explicit PayloadReader(QByteArrayView payload) : payload_(payload) { }
    std::uint32_t Next32();
    QByteArrayView Next(qsizetype size);
    QByteArrayView Rest() { return Next(payload_.size() - at_); }
    // Marks the payload malformed.
    void Fail() { ok_ = false; }
    bool AtEnd() const { return at_ == payload_.size(); }
    bool Ok() const { return ok_; }

private:
    QByteArrayView payload_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// Text of UTF-16LE bytes.
QString Utf16LeText(QByteArrayView bytes);

} // namespace rowvane
