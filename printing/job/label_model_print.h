#pragma once
// A label of the label model as the print job sees it: its components drawn
// through the component engine at the printer's resolution, its barcodes
// with the engine's printer commands, its template variables and the step to
// the next record. Also the single-label save and its print template.
#include "model/label_model.h"
#include "printing/job/print_base_image.h"
#include "printing/job/print_label.h"
#include "printing/job/print_template.h"

#include <QString>

namespace pellanor {

class LabelModelPrintLabel final : public PrintJobLabel {
public:
    // base: what the print run keeps of the label between records (see
    // print_base_image.h); without one the object keeps its own.
    explicit LabelModelPrintLabel(CLabelModel& label, PrintBaseImage* base = nullptr)
        : m_label(label), m_base(base ? base : &m_ownBase)
    {
    }
    LabelModelPrintLabel(const LabelModelPrintLabel&) = delete;
    LabelModelPrintLabel& operator=(const LabelModelPrintLabel&) = delete;

    // Background layers first, then every component in list order (RFID
    // components are never printed).
    void DrawForPrint(QPainter& painter, const PrintDrawRequest& request) override;
    // A copy of the kept base image (drawn again when the label no longer
    // matches it) with the components it does not hold drawn on, in drawing
    // order.
    QImage RenderForPrint(QSize size, const PrintDrawRequest& request) override;
    std::vector<PrintBarcode> Barcodes() override;
    // The first barcode the engine holds no symbol for, with the engine's reason.
    QString PrintRefusal() override;
    std::vector<TemplateVariable> TemplateVariables() override;
    std::optional<QByteArray> GeneratePrintInstruct(
        int component, int mode, const QString& text, float xMm, float yMm, int rotationDegrees) override;
    // Every connection and data source one step on, then every content
    // evaluated again.
    void AdvanceRecords() override;

private:
    // The components a request draws, split into those the base image holds
    // (every fixed one that no component drawn for each label before it can
    // reach) and those drawn for each label, each in drawing order.
    struct BaseSplit {
        std::vector<int> base;
        std::vector<int> eachLabel;
    };
    BaseSplit SplitForBase(const PrintDrawRequest& request) const;
    bool Drawn(int index, const PrintDrawRequest& request) const;
    void Print(QPainter& painter, int index, int dotsPerMm) const;
    bool BaseMatches(QSize size, const PrintDrawRequest& request, const std::vector<int>& components) const;

    CLabelModel& m_label;
    PrintBaseImage m_ownBase;
    PrintBaseImage* m_base;
};

// What the label's connections hold in their cutter field for the current
// record: each connection's field read in list order, the last one read
// wins; empty without one.
QString CutterFieldText(const CLabelModel& label);

// Ids of the texts in the text table; "%1" of the question is the file's path.
inline constexpr int kTextReplaceQuestion = 94209;
inline constexpr int kTextReplaceCaption = 94210;
inline constexpr int kTextTemplateWriteFailed = 94211;

// The single-label file form: ".PVB" for a label, ".PWB" for a print template.
QString SingleLabelExtension(bool printTemplate);

enum class SingleLabelSave {
    Saved, // written, or the write failed and said so; the path is the label's own from now on
    Cancelled, // no path chosen, or the user would not replace the file
};
// Saves one label as a binary label file without preview. The label's own
// path is used unless it is empty or saveAs is set; then chosenPath (what the
// save dialog gave; empty when cancelled) gets the form's extension when it
// holds it nowhere (without regard to case), and an existing file there is
// replaced only when the user says so.
SingleLabelSave SaveSingleLabel(CLabelModel& label, bool saveAs, const QString& chosenPath, bool printTemplate);

// Saves the label (as SaveSingleLabel without saveAs) and writes its print
// template next to it; a template that cannot be written says so.
TemplateWriteResult GeneratePrintTemplate(CLabelModel& label, const QString& chosenPath, bool printTemplate);

} // namespace pellanor
