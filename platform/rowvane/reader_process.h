#pragma once
// Files whose reading library can loop or allocate without end on damaged
// input are read by a reader program of their own, the file reader
// (file_reader/: Access files, .xls workbooks), built beside the program. It streams what it reads back as frames
// (reader_frames.h); the program bounds its memory (and the memory of all
// readers together), the time it may go without writing a frame and what it
// may write to standard error, and ends it at Cancel, when the reading stops
// early and when the program ends.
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
    Broken, // the reader ended by itself without its closing frame, or wrote a malformed one
    // Ended from outside: by a signal (killed, crashed, or its memory ran out:
    // the libraries abort when an allocation fails), or by the program at a
    // bound of its own.
    Killed,
    TooQuiet, // no frame for bounds.quietMilliseconds
    TooManyWarnings, // more than bounds.errorBytes on standard error
    NotStarted, // the reader program could not be started
};

// Why the file at path could not be read when its reader was ended from
// outside (Killed, TooQuiet, TooManyWarnings), naming the bound it passed
// where the program knows it.
QString ReadingStoppedMessage(const QString& path, ReaderEnd end, const ReaderBounds& bounds);

// Ids in the text table of those messages: "%1" is the file, "%2" the bound
// (seconds, kilobytes; megabytes where a reader that can tell says its memory
// ran out).
inline constexpr int kTextReadingStopped = 94703;
inline constexpr int kTextReadingStoppedQuiet = 94704;
inline constexpr int kTextReadingStoppedWarnings = 94705;
inline constexpr int kTextReadingStoppedMemory = 94706;

// All readers running at one time together may take this much data (their
// RLIMIT_DATA bounds added up): with the records' 1 GB
// (kDefaultRecordMemoryLimit) and the program's own memory, the program and
// its readers stay under 2 GB with any label. A reader waits for room in it
// before it starts; one whose own bound is larger gets the whole budget.
inline constexpr std::size_t kDefaultReaderMemoryBudget = std::size_t { 512 } << 20;

void SetReaderMemoryBudget(std::size_t bytes);
// The data bounds of the readers running now, added up.
std::size_t ReaderMemoryInUse();

// Handles one frame: kind and payload. False stops the reading.
using FrameHandler = std::function<bool(char kind, QByteArrayView payload)>;

// Runs program with arguments, handing every frame but the closing one to
// onFrame, until the reader is done, stopped or ended; the reader is gone
// when this returns. It starts once its memory fits in the readers' budget;
// a Cancel while it waits ends the wait.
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
