// Prints the MIME type Qt finds for each file name given, one a line, as the
// desktop of the environment's XDG folders sees it.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QMimeDatabase database;
    for (const QString& name : QCoreApplication::arguments().mid(1))
        std::printf("%s\n", qPrintable(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name()));
    return 0;
}
