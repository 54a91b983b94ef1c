/*
 * Checks how typed text is read as a number, and how a number is then narrowed to a whole part, a
 * rounded value, a float or a byte. Where cases form a table, a slot ending in _data fills it and
 * Qt Test runs the slot of the same stem once per row. QFETCH finds columns by name, so names and
 * types must match in both slots.
 */
#include "framing/entry_number.h"

#include <QTest>
#include <cmath>

using namespace framing;

class TestEntryNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The spelling rule, one table: what reads as a number and what it reads as.
    void spellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        auto yes = [](const char* name, const QString& t, double v) { QTest::newRow(name) << t << true << v; };
        // A refused text carries 0.0 only to fill the third column; spellings() does not compare
        // it.
        auto no = [](const char* name, const QString& t) { QTest::newRow(name) << t << false << 0.0; };
        yes("integer", QStringLiteral("8"), 8);
        yes("spaces around", QStringLiteral("  12 \t"), 12);
        yes("plus sign", QStringLiteral("+5"), 5);
        yes("minus", QStringLiteral("-100"), -100);
        yes("minus zero", QStringLiteral("-0"), 0);
        yes("decimal", QStringLiteral("8.9"), 8.9);
        yes("leading point", QStringLiteral(".5"), 0.5);
        yes("trailing point", QStringLiteral("5."), 5);
        yes("exponent", QStringLiteral("1e3"), 1000);
        yes("signed exponent", QStringLiteral("25E-1"), 2.5);
        yes("leading zeros", QStringLiteral("007"), 7);
        no("empty", QString());
        no("only spaces", QStringLiteral("   "));
        no("letters", QStringLiteral("abc"));
        no("hex", QStringLiteral("0x10"));
        no("hex suffix", QStringLiteral("10h"));
        no("grouping", QStringLiteral("1,000"));
        no("decimal comma", QStringLiteral("2,5"));
        no("inner space", QStringLiteral("1 0"));
        no("two signs", QStringLiteral("+-1"));
        no("sign only", QStringLiteral("-"));
        no("point only", QStringLiteral("."));
        no("exponent without digits", QStringLiteral("1e"));
        no("exponent only", QStringLiteral("e5"));
        no("inf", QStringLiteral("inf"));
        no("nan", QStringLiteral("nan"));
        no("overflow", QStringLiteral("1e999"));
        no("full-width digits", QStringLiteral("１２"));
        no("arabic-indic digits", QStringLiteral("١٢"));
        no("trailing text", QStringLiteral("12abc"));
        // The escape takes exactly four hex digits, so the text is U+00A0 followed by 12.
        // QString::trimmed() would strip that space, so a reader built on it would wrongly accept
        // this row.
        no("non-breaking space", QStringLiteral("\u00A012"));
    }
    void spellings()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        QCOMPARE(ReadsAsNumber(text), number);
        const auto read = ReadNumber(text);
        QCOMPARE(read.has_value(), number);
        // A failed QCOMPARE leaves the slot, so the optional is known to hold a value when it is
        // dereferenced here.
        if (number)
            QCOMPARE(*read, value);
    }

    void longEntries()
    {
        QVERIFY(!ReadsAsNumber(QString(1 << 20, QLatin1Char('9'))));  // a million digits overflow
        // Length alone is no ground for refusal: 1048576 blanks are skipped and the 3 after them
        // still counts.
        QCOMPARE(ReadNumber(QString(1 << 20, QLatin1Char(' ')) + QStringLiteral("3")), 3.0);
        QVERIFY(!ReadsAsNumber(QString(1 << 20, QLatin1Char('x'))));
    }

    void wholePart_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("whole");
        QTest::newRow("2.7") << 2.7 << 2.0;
        // The whole part goes down, not towards zero: cutting off the fraction would give 0 here.
        QTest::newRow("-0.5") << -0.5 << -1.0;
        QTest::newRow("8.9") << 8.9 << 8.0;
        QTest::newRow("-2") << -2.0 << -2.0;
        QTest::newRow("60000.6") << 60000.6 << 60000.0;
    }
    void wholePart()
    {
        QFETCH(double, value);
        QFETCH(double, whole);
        QCOMPARE(WholePart(value), whole);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and 50.5 gives 50 where
        // std::round would give 51. A negative zero from -0.4 passes too, as it compares equal to
        // 0.0.
        for (auto [v, r] : {std::pair{2.5, 2.0},
                            {3.5, 4.0},
                            {0.5, 0.0},
                            {1.5, 2.0},
                            {-2.5, -2.0},
                            {-3.5, -4.0},
                            {50.5, 50.0},
                            {50.6, 51.0},
                            {60000.6, 60001.0},
                            {2.4999, 2.0},
                            {-0.4, 0.0}})
            QTest::addRow("%g", v) << v << r;
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    void single()
    {
        QCOMPARE(Single(1.2345), 1.2345f);
        // 1e300 is far beyond the largest float, about 3.4e38, and has to become infinity with its
        // sign kept.
        QVERIFY(std::isinf(Single(1e300)));
        QVERIFY(std::isinf(Single(-1e300)) && Single(-1e300) < 0);
    }

    void asByte()
    {
        QCOMPARE(AsByte(0), std::optional<std::uint8_t>(0));
        QCOMPARE(AsByte(255), std::optional<std::uint8_t>(255));
        // Out of range gives no value instead of wrapping: a narrowing of the integer 256 would
        // give 0, and of -1 would give 255.
        QCOMPARE(AsByte(256), std::nullopt);
        QCOMPARE(AsByte(-1), std::nullopt);
        QCOMPARE(AsByte(1e300), std::nullopt);
    }
};

QTEST_APPLESS_MAIN(TestEntryNumber)
#include "test_entry_number.moc"
