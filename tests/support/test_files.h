#pragma once
// Files that tests write as their fixtures.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace pellanor::testing {

// Writes bytes as the whole file at path; a failure fails the test.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

} // namespace pellanor::testing
