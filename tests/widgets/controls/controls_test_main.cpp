// Runs every test class of the controls in one program.
#include "tests/support/test_classes.h"
#include "tests/widgets/controls/controls_tests.h"

#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QFont>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Measured and rendered text in one known face.
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("English"));
    return RunTestClasses<EditAndSpinTest, StaticExTest, SymbolEditTest, PreviewAndListTest>(argc, argv);
}
