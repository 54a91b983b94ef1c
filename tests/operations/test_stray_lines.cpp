// Stray bursts on standard error: at most one line a second, on a fake clock.
#include "operations/stray_lines.h"

#include <QTest>

class TestStrayLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneLineASecond()
    {
        StrayLines lines;
        QCOMPARE(lines.Line(QStringLiteral("a"), 5'000), std::optional<QString>(QStringLiteral("a")));
        // Within the second after a line: left out, and counted.
        QCOMPARE(lines.Line(QStringLiteral("b"), 5'001), std::nullopt);
        QCOMPARE(lines.Line(QStringLiteral("c"), 5'999), std::nullopt);
        // A second after the last line: out again, with the count of those left out.
        QCOMPARE(lines.Line(QStringLiteral("d"), 6'000), std::optional<QString>(QStringLiteral("d (2 more left out)")));
        QCOMPARE(lines.Line(QStringLiteral("e"), 6'999), std::nullopt);
        QCOMPARE(lines.Line(QStringLiteral("f"), 8'000), std::optional<QString>(QStringLiteral("f (1 more left out)")));
        // The count starts afresh after each line.
        QCOMPARE(lines.Line(QStringLiteral("g"), 9'000), std::optional<QString>(QStringLiteral("g")));
    }

    void firstLineAtOnce()
    {
        StrayLines lines;
        QCOMPARE(lines.Line(QStringLiteral("a"), 0), std::optional<QString>(QStringLiteral("a")));
    }
};

QTEST_GUILESS_MAIN(TestStrayLines)
#include "test_stray_lines.moc"
