// Several threads draw, print and edit components at once, as the paint,
// print and user-interface threads do. Run under ThreadSanitizer.
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/elemiq.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <zint.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;

// Four threads each edit six components of their own but draw, print and query the components of
// all four, so a component is read while its owner changes it. The checks at the end show only
// that the loops ran through and the handles survived; races are left to ThreadSanitizer to
// report.
TEST(EngineStress, DifferentComponentsDrawnAndEditedFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    QImage source(16, 8, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    // The block holds a bare pointer into png, so png must stay alive and unchanged until the
    // workers have been joined.
    const PictureBuffer picture { static_cast<std::int32_t>(png.size()),
        reinterpret_cast<const unsigned char*>(png.constData()) };

    std::vector<std::vector<ComponentHandle>> owned(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // The worker relies on this order: it takes entry 0 as the box and entry 4 as the picture.
        // The list length, 6, is also a factor of the count expected at the end.
        owned[t] = { QVZ_AddBox(nullptr, 5.0f * t, 5), QVZ_AddLine(nullptr, 5.0f * t, 20),
            QVZ_AddText(nullptr, 5.0f * t, 30), QVZ_AddEllipse(nullptr, 5.0f * t, 45),
            QVZ_AddPicture(nullptr, 5.0f * t, 55), QVZ_AddCodebar(nullptr, 5.0f * t, 65) };
        for (ComponentHandle h : owned[t])
            QVZ_SetScale(h, 4, 4);
    }
    std::atomic<bool> start { false };
    std::atomic<int> drawnByOthers { 0 };

    auto worker = [&](int t) {
        // Holds the workers back until the main thread has created them all, so that their rounds
        // overlap.
        while (!start.load())
            std::this_thread::yield();
        QImage image(300, 300, QImage::Format_RGB32);
        for (int round = 0; round < kRounds; ++round) {
            // Edit the thread's own components.
            for (ComponentHandle h : owned[t]) {
                QVZ_SetSelected(h, round % 3);
                QVZ_Moving(h, 0.1f * round, 0.05f);
                QVZ_Stretch(h, 4, 0, 0, 0.2f, 0.1f, round % 2);
                QVZ_MoveFinish(h);
                QVZ_SetContent(h, QString::number(round));
                QVZ_Encode(h); // barcodes are encoded while others draw them
            }
            BoxAttribBlock box {};
            // The record is read whole, changed and written back. No other edit can be lost in
            // between, because only the owning thread edits this box.
            QVZ_GetBoxAttrib(owned[t][0], &box);
            box.Thickness = 0.1f * (1 + round % 5);
            QVZ_SetBoxAttrib(owned[t][0], box);
            if (round % 10 == 0) {
                QVZ_SetPicture(owned[t][4], &picture);
                QVZ_PreparePicture(owned[t][4]);
            }
            // Draw and print everybody's components, as a paint or print
            // thread would.
            image.fill(Qt::white);
            // Image and painter belong to this thread alone. The painter ends with the round, so
            // it is gone before the next round fills the image again.
            QPainter painter(&image);
            for (int other = 0; other < kThreads; ++other)
                for (ComponentHandle h : owned[other]) {
                    if (round % 2)
                        QVZ_Draw(h, &painter);
                    else
                        QVZ_Print(h, &painter, 8, 8);
                    QVZ_PointInSelf(h, 20, 20);
                    (void)QVZ_GetCrisisRectMm(h);
                    (void)QVZ_GetComponentName(h);
                    std::string command;
                    QVZ_GeneratePrintInstruct(h, &command, 0, QStringLiteral("PELLANOR"), 1, 1, 0);
                    // Relaxed order is enough, since only the total matters and it is read after
                    // the joins.
                    if (other != t)
                        drawnByOthers.fetch_add(1, std::memory_order_relaxed);
                }
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    // Components come and go while the others work.
    start = true;
    for (int i = 0; i < 200; ++i) {
        // No worker knows this handle; the point is that components are created, named and
        // released during the workers' calls on other handles.
        const ComponentHandle temporary = QVZ_AddBox(nullptr, 1, 1);
        QVZ_SetComponentName(temporary, QStringLiteral("Temp"));
        QVZ_ReleaseComponent(temporary);
    }
    // The joins must come before the handles are released and before the locals the workers
    // capture by reference go out of scope.
    for (std::thread& thread : threads)
        thread.join();

    // 4 threads * 60 rounds * 3 other owners * 6 components = 4320.
    EXPECT_EQ(drawnByOthers.load(), kThreads * kRounds * (kThreads - 1) * 6);
    for (const auto& handles : owned)
        for (ComponentHandle h : handles) {
            EXPECT_NE(QVZ_GetComponentKind(h), KIND_NONE);
            QVZ_ReleaseComponent(h);
        }
}

// QR symbols are given their mask pattern by code of our own (tables made
// on first use): threads encoding at once, the first ones included, get
// libzint's own symbols.
TEST(EngineStress, QrSymbolsEncodedFromSeveralThreadsAreLibzints)
{
    constexpr int kThreads = 4;
    constexpr int kContents = 24;
    const auto content = [](int i) { return QStringLiteral("https://example.com/lot/%1").arg(i * 7919); };
    std::vector<std::vector<std::uint8_t>> expected;
    for (int i = 0; i < kContents; ++i) {
        // The deleter frees the symbol even when the ASSERT below leaves the test early.
        const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = UNICODE_MODE;
        const QByteArray bytes = content(i).toUtf8();
        // Codes below ZINT_ERROR are success or warnings, so a symbol made with a warning still
        // counts.
        ASSERT_LT(ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<int>(bytes.size())),
            ZINT_ERROR);
        std::vector<std::uint8_t>& modules = expected.emplace_back();
        // Unpacks libzint's rows into one 0 or 1 per module, row by row. Bits are packed lowest
        // first: column 10 is bit 2 of byte 1.
        for (int row = 0; row < symbol->rows; ++row)
            for (int column = 0; column < symbol->width; ++column)
                modules.push_back((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1);
    }
    std::atomic<bool> start { false };
    std::atomic<int> different { 0 };
    auto worker = [&](int t) {
        while (!start.load())
            std::this_thread::yield();
        CodebarAttribBlock record {};
        record.Zint.symbology = BARCODE_QRCODE;
        for (int n = 0; n < kContents; ++n) {
            // Each thread goes through all 24 contents but starts 5 further on than the one
            // before: thread 3 starts at 15 and wraps to 0 at n = 9.
            const int i = (n + t * 5) % kContents;
            const EncodeResult encoded = EncodeBarcode(record, content(i));
            // A missing symbol counts as different, and testing it first keeps the comparison from
            // dereferencing null.
            if (!encoded.symbol || encoded.symbol->modules != expected[i])
                different.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    start = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(different.load(), 0);
}

} // namespace
