#pragma once
// Files whose reading library can loop or allocate without end on damaged
// input are read by a reader program of their own (access_reader/ for Access
// files), built beside the program. It streams what it reads back as frames
// (reader_frames.h); the program bounds its memory, the time it may go
// without writing a frame and what it may write to standard error, and ends
// it at Cancel, when the reading stops early and when the program ends.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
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

// Text of UTF-16LE bytes.
QString Utf16LeText(QByteArrayView bytes);

} // namespace rowvane
