// Writes the template library that comes with the program: a few label files
// in sub-folders of <folder>/Template/, each with its preview, made by the
// program's own label writer. Run by the build: make_sample_templates <folder>.
#include "model/label_file.h"
#include "model/label_model.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// One label to write: its folder under Template/, its file name, its size and whether it carries a
// barcode.
struct Sample {
    const char* folder;
    const char* name;
    int width; // mm
    int height; // mm
    bool barcode;
};

constexpr Sample kSamples[] = {
    { "Retail", "price-tag-40x30.pvb", 40, 30, true },
    { "Retail", "shelf-60x40.pvb", 60, 40, true },
    { "Retail", "jewellery-70x15.pvb", 70, 15, false },
    { "Shipping", "parcel-100x150.pvb", 100, 150, true },
    { "Shipping", "address-100x50.pvb", 100, 50, false },
    { "Office", "folder-spine-30x190.pvb", 30, 190, false },
    { "Office", "name-badge-90x55.pvb", 90, 55, false },
};

// Builds one label in memory and writes it as a container of its own; false when the folder or the
// file cannot be made.
bool Write(const QString& root, const Sample& sample)
{
    pellanor::CLabelModel label;
    // A copy is changed here, so the sizes reach the label only through SetPageAttrib. Page and
    // label get the same size.
    pellanor::PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = float(sample.width);
    page.LabelSizeHeight = page.PageSizeHeight = float(sample.height);
    label.SetPageAttrib(page);
    label.AddBox(1, 1);
    label.AddText(3, 3);
    // The barcode starts halfway down: at 15 mm on a 30 mm high label.
    if (sample.barcode)
        label.AddBarcode(3, float(sample.height) / 2);
    const QString folder = root + QStringLiteral("/Template/") + QString::fromLatin1(sample.folder);
    // mkpath also succeeds when the folder already exists; if it fails, the write is not tried.
    return QDir().mkpath(folder)
        && pellanor::WriteBinaryContainer({ &label }, folder + u'/' + QString::fromLatin1(sample.name));
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which picks its platform then. With
    // "offscreen" the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_templates <folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (const Sample& sample : kSamples) {
        // Stops at the first failure with exit code 1, which differs from 2 for wrong usage; files
        // written before it stay.
        if (!Write(root, sample)) {
            std::fprintf(stderr, "cannot write %s/%s\n", sample.folder, sample.name);
            return 1;
        }
    }
    return 0;
}
