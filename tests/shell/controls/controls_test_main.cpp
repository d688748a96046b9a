// Runs every test class of the controls in one program.
#include "tests/shell/controls/controls_tests.h"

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
    int failures = 0;
    EditAndSpinTest editAndSpin;
    failures += QTest::qExec(&editAndSpin, argc, argv);
    StaticExTest staticEx;
    failures += QTest::qExec(&staticEx, argc, argv);
    SymbolEditTest symbolEdit;
    failures += QTest::qExec(&symbolEdit, argc, argv);
    PreviewAndListTest previewAndList;
    failures += QTest::qExec(&previewAndList, argc, argv);
    return failures == 0 ? 0 : 1;
}
