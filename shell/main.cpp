// Pellanor's entry point. The main window is not built yet: for now the
// program reports which libraries this build holds and where it keeps its
// settings, then ends.
#include "common/app_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pellanor"));
    QTextStream out(stdout);
    out << "Pellanor " << PROJECT_VERSION_TEXT << "\n"
        << "The label designer's main window is not part of this build yet.\n"
        << "Built and installed: the libraries beside this program in "
        << QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) << "\n"
        << "Settings folder: " << QDir::toNativeSeparators(pellanor::ProgramDataFolder()) << "\n";
    return 0;
}
