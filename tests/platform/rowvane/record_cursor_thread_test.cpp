// The print thread steps and reads while the user-interface thread hands the
// connection new rows and counters.
#include "common/text/wide_field.h"
#include "platform/rowvane/record_cursor.h"
#include "platform/rowvane/rowvane.h"
#include "platform/rowvane/shared_readings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each value is the mark and the last digit of its row number counted from zero, so row 12 of mark
// a holds a2. Every value is thus two characters long, which lets a reader tell a whole value from
// a torn one.
std::shared_ptr<rowvane::RecordSet> Rows(char16_t mark, int count)
{
    auto records = std::make_shared<rowvane::RecordSet>();
    records->fieldNames = { u"A" };
    for (int i = 0; i < count; ++i)
        records->rows.AddRow({ std::u16string(1, mark) + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) });
    return records;
}

TEST(RecordCursorThreads, StepsAndReadsWhileRowsAreReplaced)
{
    rowvane::RecordCursor cursor;
    cursor.SetRecords(Rows(u'a', 50));
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread printer([&] {
        while (!stop) {
            cursor.Step();
            const std::u16string value = cursor.FieldValue(u"A");
            // Both marks are allowed, since a read may meet either set, and so is no value: the
            // later sets have 1 to 40 rows while their counter resets at 30, so a step can run
            // past the end of a short set.
            EXPECT_TRUE(value == rowvane::kNoValue || (value.size() == 2 && (value[0] == u'a' || value[0] == u'b')));
            ++reads;
        }
    });
    for (int round = 0; round < 2000; ++round) {
        cursor.SetRecords(Rows(round % 2 ? u'a' : u'b', 1 + round % 40));
        rowvane::RecordCounter counter;
        counter.AutoReset = 1;
        counter.MaxLimit = 30;
        cursor.SetCounter(counter);
        cursor.UpdateRecord();
        (void)cursor.FieldNames();
    }
    // The 2000 rounds can end before the printer thread has run much, so this waits until at least
    // 100 reads are done. The flag must be set before join, or the printer's loop would not end.
    while (reads < 100)
        std::this_thread::yield();
    stop = true;
    printer.join();
}

// Connections described alike share one reading: threads open, read and
// release them at once, and the last one to let go gives its memory back.
TEST(RecordCursorThreads, ConnectionsSharingAReadingOpenReadAndReleaseOnTwoThreads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.csv"));
    {
        // The inner block closes the file before a connection reads it, so that all 200 rows are
        // written out.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "N\n";
        for (int i = 0; i < 200; ++i)
            text += QByteArray::number(i) + "\n";
        file.write(text);
    }
    pellanor::DbConnectionRecord record = pellanor::NewDbConnectionRecord();
    record.DbType = pellanor::DbKindText;
    record.Hdr = 1;
    pellanor::WriteWideField(record.Source, path);
    pellanor::WriteWideField(record.UsedTables, QStringLiteral(","));
    // With the heading line taken as the field name, record 7 counted from zero holds the text 7,
    // the value each round expects.
    record.CurRecord = 7;
    const pellanor::AdoDbStruct description = pellanor::MakeAdoDbStruct(record);
    const std::size_t before = rowvane::RecordMemoryInUse();

    auto openAndRead = [&] {
        // Each round is a connection's whole life on a handle of its own; what the threads have in
        // common is the description, which they only read.
        for (int round = 0; round < 50; ++round) {
            const int handle = Ado_CreateInstance();
            Ado_SetDbStruct(handle, &description);
            Ado_Connect(handle);
            Ado_Open(handle, 0);
            Ado_UpdateRecord(handle);
            char16_t value[16];
            Ado_GetFieldValue(handle, u"N", value, std::size(value));
            EXPECT_EQ(std::u16string(value), u"7");
            Ado_Release(handle);
        }
    };
    std::thread other(openAndRead);
    openAndRead();
    other.join();
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
}

// A load of many connections cancelled from another thread while its
// workers read: each connection is either read whole or left without records,
// and all the room its readings took is given back.
TEST(RecordCursorThreads, ALoadCancelledWhileItsWorkersRead)
{
    QTemporaryDir dir;
    QByteArray text = "N\n";
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i) + "\n";
    std::vector<int> handles;
    for (int i = 0; i < 12; ++i) {
        const QString path = dir.filePath(QStringLiteral("n%1.csv").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        pellanor::DbConnectionRecord record = pellanor::NewDbConnectionRecord();
        record.DbType = i % 2 ? pellanor::DbKindText : pellanor::DbKindOdbc; // servers (unreachable) run side by side
        record.Hdr = 1;
        pellanor::WriteWideField(record.Source, i % 2 ? path : QStringLiteral("DSN=NoSuchSource"));
        pellanor::WriteWideField(record.UsedTables, QStringLiteral(","));
        const pellanor::AdoDbStruct description = pellanor::MakeAdoDbStruct(record);
        handles.push_back(Ado_CreateInstance());
        Ado_SetDbStruct(handles.back(), &description);
    }
    // The handles are described but not read yet, so this is the level to which releasing them
    // must return.
    const std::size_t before = rowvane::RecordMemoryInUse();
    std::atomic<bool> cancel { false };
    std::vector<rowvane::RecordsRead> results;
    // The load thread writes the results and this one reads them only after join, so they need no
    // lock; the cancel flag is shared while both run and is therefore atomic.
    std::thread load([&] { results = rowvane::UpdateRecordsTogether(handles, &cancel); });
    // The yield does not ensure that the load has begun: the cancel may come before, during or
    // after the reading, and the checks below accept each outcome.
    std::this_thread::yield();
    cancel = true;
    load.join();
    ASSERT_EQ(results.size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        char16_t value[16];
        Ado_GetFieldValue(handles[i], u"N", value, std::size(value));
        // A connection that failed with an error, as the unreachable sources may, is not checked
        // for its value; one read whole stands on its first record, 0.
        if (results[i].cancelled) {
            EXPECT_EQ(std::u16string(value), rowvane::kNoValue);
        } else if (results[i].error.isEmpty()) {
            EXPECT_EQ(std::u16string(value), u"0");
        }
    }
    for (const int handle : handles)
        Ado_Release(handle);
    EXPECT_EQ(rowvane::RecordMemoryInUse(), before);
}

} // namespace
