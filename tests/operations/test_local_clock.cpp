// The status line's time of day, read with the zone's offset held for a
// minute: the same time as Qt's own reading, and never a stale offset.
#include "operations/local_clock.h"

#include <QDateTime>
#include <QTest>
#include <ctime>

namespace {

qint64 Utc(const char* iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs).toMSecsSinceEpoch(); }

}  // namespace

class TestLocalClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A zone with summer time, written out so that no zone files are needed:
    // UTC-5, UTC-4 from the second Sunday in March to the first in November.
    void initTestCase()
    {
        qputenv("TZ", "EST5EDT,M3.2.0,M11.1.0");
        tzset();
    }

    void sameAsQt_data()
    {
        QTest::addColumn<qint64>("utcMs");
        QTest::newRow("winter") << Utc("2027-01-15T12:34:56.789Z");
        QTest::newRow("summer") << Utc("2027-07-01T12:00:00.000Z");
        QTest::newRow("local midnight") << Utc("2027-01-15T05:00:00.000Z");
        QTest::newRow("just before local midnight") << Utc("2027-01-15T04:59:59.999Z");
        QTest::newRow("summer time begins") << Utc("2027-03-14T07:00:00.000Z");
        QTest::newRow("1 ms before it begins") << Utc("2027-03-14T06:59:59.999Z");
        QTest::newRow("summer time ends") << Utc("2027-11-07T06:00:00.000Z");
        QTest::newRow("1 ms before it ends") << Utc("2027-11-07T05:59:59.999Z");
    }

    // Read after a reading of the minute before, as a run reads it: the
    // offset held from then must not outlive a change.
    void sameAsQt()
    {
        QFETCH(qint64, utcMs);
        LocalClock clock;
        clock.At(utcMs - 60'000);
        QCOMPARE(clock.At(utcMs), QDateTime::fromMSecsSinceEpoch(utcMs).time());
    }

    void offsets_data()
    {
        QTest::addColumn<int>("offsetS");
        QTest::addColumn<qint64>("utcMs");
        QTest::addColumn<QTime>("expected");
        const qint64 newYear = Utc("2027-01-01T00:00:00.000Z");
        QTest::newRow("UTC+8") << 8 * 3600 << newYear << QTime(8, 0);
        QTest::newRow("UTC+5:45") << (5 * 60 + 45) * 60 << newYear + 1 << QTime(5, 45, 0, 1);
        QTest::newRow("UTC-5, the day before") << -5 * 3600 << newYear + 3 * 3600'000 << QTime(22, 0);
        QTest::newRow("UTC-5, 1 ms into the day") << -5 * 3600 << newYear + 5 * 3600'000 + 1 << QTime(0, 0, 0, 1);
        QTest::newRow("UTC+14, the last ms of the day") << 14 * 3600 << newYear + 10 * 3600'000 - 1
                                                          << QTime(23, 59, 59, 999);
    }

    void offsets()
    {
        QFETCH(int, offsetS);
        QFETCH(qint64, utcMs);
        QFETCH(QTime, expected);
        LocalClock clock([offsetS](qint64) { return offsetS; });
        QCOMPARE(clock.At(utcMs), expected);
    }

    // Looked up once a minute, at the minute's start, whatever the readings
    // in between; an offset that changes at a minute is told from that minute.
    void lookedUpOncePerMinute()
    {
        const qint64 change = Utc("2027-03-14T07:00:00.000Z");
        QList<qint64> asked;
        LocalClock clock([&](qint64 utcMs) {
            asked << utcMs;
            return utcMs < change ? -5 * 3600 : -4 * 3600;
        });
        for (qint64 ms = change - 59'750; ms < change; ms += 250)
            QCOMPARE(clock.At(ms).hour(), 1);
        QCOMPARE(asked, QList<qint64>{change - 60'000});
        QCOMPARE(clock.At(change), QTime(3, 0));
        QCOMPARE(clock.At(change + 59'999), QTime(3, 0, 59, 999));
        QCOMPARE(asked, (QList<qint64>{change - 60'000, change}));
        QCOMPARE(clock.At(change - 1), QTime(1, 59, 59, 999));  // a clock set back
    }
};

QTEST_GUILESS_MAIN(TestLocalClock)
#include "test_local_clock.moc"
