// The .xls part of the file reader (main.cpp): every worksheet of an .xls
// workbook, each row that holds a value with the texts its cells show, read
// by our own reading of the compound file and its BIFF records
// (xls_workbook.h). The file is mapped, not read into the reader's memory.
#include "platform/rowvane/file_reader/frame_output.h"
#include "platform/rowvane/xls_workbook.h"

#include <QFile>

#include <sys/resource.h>

#include <cstdlib>
#include <new>
#include <string>

int rowvane::reader::ReadXls(int argc, char** argv)
{
    // xls FILE CELLS TEXT_BYTES
    if (argc != 5)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return Fail(frames::kNotWorkbook);
    const qint64 size = file.size();
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !bytes)
        return Fail(frames::kNotWorkbook);
    const XlsLimits limits { std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10) };
    try {
        const bool read = ReadXlsFrames(QByteArrayView(bytes, size), limits,
            [](char kind, const std::string& payload) { WriteFrame(kind, payload); });
        if (!read) { // the fault is written
            std::fflush(g_frames);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        // The cells held are freed by now: the program is told which bound
        // the reading passed.
        rlimit data {};
        getrlimit(RLIMIT_DATA, &data);
        const std::string megabytes
            = data.rlim_cur == RLIM_INFINITY ? std::string() : std::to_string(data.rlim_cur >> 20);
        return Fail(frames::kOutOfMemory, std::u16string(megabytes.begin(), megabytes.end()));
    }
    return Done();
}
