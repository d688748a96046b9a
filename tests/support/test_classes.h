#pragma once
// Runs several QtTest classes in one program, in order, each with the
// program's arguments; they all stay alive until the last has run, as
// objects of main would. Returns the exit code: 0 when none failed.
#include <QTest>

#include <memory>
#include <vector>

template <class... Tests>
int RunTestClasses(int argc, char** argv)
{
    std::vector<std::unique_ptr<QObject>> tests;
    int failures = 0;
    ((tests.push_back(std::make_unique<Tests>()), failures += QTest::qExec(tests.back().get(), argc, argv)), ...);
    while (!tests.empty())
        tests.pop_back(); // last made, first gone
    return failures == 0 ? 0 : 1;
}
