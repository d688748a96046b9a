#pragma once
// A label for the job builder's tests: it draws a black bar whose length
// tells the current record (8 * (record + 1) dots at the top left corner),
// optionally a grey box for each template variable, and answers the engine's
// commands with a readable line.
#include "printing/job/print_label.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace pellanor::testing {

class FakeLabel : public PrintJobLabel {
public:
    int record = 0; // advanced by AdvanceRecords
    int advances = 0;
    std::vector<PrintBarcode> barcodes; // contents get "#<record>" appended
    std::vector<TemplateVariable> variables;
    bool drawRecordBar = true;
    int refusedRecord = -1; // the record PrintRefusal refuses
    std::vector<PrintDrawRequest> requests;

    // The record's bar length in dots at dpm.
    static int BarDots(int record, int dpm) { return dpm * (record + 1); }

    void DrawForPrint(QPainter& painter, const PrintDrawRequest& request) override
    {
        requests.push_back(request);
        if (drawRecordBar)
            painter.fillRect(0, 0, BarDots(record, request.dotsPerMm), request.dotsPerMm, Qt::black);
        const int dpm = request.dotsPerMm;
        if (!request.leaveOutVariables) {
            for (const TemplateVariable& variable : variables)
                painter.fillRect(int(variable.leftMm * dpm), int(variable.topMm * dpm), dpm * 2, dpm * 2, Qt::black);
        }
        for (const PrintBarcode& barcode : barcodes) {
            const bool intoImage = !request.leaveOutPrinterDrawn
                || std::count(request.drawnIntoImage.begin(), request.drawnIntoImage.end(), barcode.component);
            if (intoImage) {
                if (barcode.printAsInstruct)
                    painter.fillRect(int(barcode.leftMm * dpm), int(barcode.topMm * dpm), dpm, dpm, Qt::black);
            }
        }
    }

    std::vector<PrintBarcode> Barcodes() override
    {
        std::vector<PrintBarcode> current = barcodes;
        for (PrintBarcode& barcode : current) {
            if (!barcode.content.isEmpty())
                barcode.content += QStringLiteral("#%1").arg(record);
        }
        return current;
    }

    std::vector<TemplateVariable> TemplateVariables() override { return variables; }

    QString PrintRefusal() override
    {
        return record == refusedRecord ? QStringLiteral("record %1 refused").arg(record) : QString();
    }

    std::optional<QByteArray> GeneratePrintInstruct(
        int component, int mode, const QString& text, float xMm, float yMm, int rotationDegrees) override
    {
        if (component < 0)
            return std::nullopt; // the engine gives no command
        return QStringLiteral("CMD %1,%2,%3,%4,%5,\"%6\"\r\n")
            .arg(component)
            .arg(mode)
            .arg(double(xMm))
            .arg(double(yMm))
            .arg(rotationDegrees)
            .arg(text)
            .toUtf8();
    }

    void AdvanceRecords() override
    {
        ++record;
        ++advances;
    }
};

} // namespace pellanor::testing
