// Writes the seeds of rowvane_fuzz into the folder named: .xls workbooks with
// structure the fuzzer would not find by itself (sectors of 512 bytes to
// 64 KB, mini streams, chains of allocation table names, loops, embedded
// charts, strings split over records, Excel 95 workbooks), each behind the
// byte that makes the fuzz target read it as an .xls.
#include "tests/platform/rowvane/xls_test_files.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    using namespace rowvane_test;
    std::vector<XlsCase> seeds = RealWorkbookShapes();
    for (XlsCase& hostile : HostileCompoundFiles(5))
        seeds.push_back(std::move(hostile));
    seeds.push_back({ "workbook", CompoundFile(Workbook()), {} });
    seeds.push_back({ "excel 95 workbook", CompoundFile(Excel95Workbook(), QStringLiteral("Book")), {} });
    int number = 0;
    for (const XlsCase& seed : seeds) {
        QFile file(QDir(folder).filePath(QStringLiteral("xls-%1").arg(++number, 2, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write("\x02", 1) != 1
            || file.write(seed.file) != seed.file.size()) {
            std::fprintf(stderr, "cannot write the seed %s\n", seed.what);
            return 1;
        }
    }
    return 0;
}
