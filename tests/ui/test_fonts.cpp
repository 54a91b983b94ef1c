// The window's faces on the real window: each control's text is drawn in its
// own face, every character of it found there (none left to a fallback face),
// and the faces are the ones built into the program. The committed CJK subset
// holds every character of every text in the sources, the window's, its
// messages' and its status line's alike.
#include "support/window_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <memory>
#include <set>

namespace {

QString TextOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* box = qobject_cast<const QLineEdit*>(w))
        return box->text();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    return {};
}

// The contents of the string literals in C++ source text, comments and
// character literals left out; a raw literal's body is taken whole.
QString StringLiterals(const QString& source)
{
    QString texts;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (source.mid(i, 2) == u"//") {
            i = source.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (source.mid(i, 2) == u"/*") {
            i = source.indexOf(u"*/", i + 2);
            if (i < 0)
                break;
            ++i;
        } else if (c == u'R' && i + 1 < n && source[i + 1] == u'"') {
            const qsizetype open = source.indexOf(u'(', i + 2);
            const QString close = u')' + source.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = source.indexOf(close, open);
            texts += source.mid(open + 1, end - open - 1);
            i = end + close.size() - 1;
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            for (; j < n && source[j] != c; ++j) {
                if (source[j] == u'\\')
                    ++j;
            }
            if (c == u'"')
                texts += source.mid(i + 1, j - i - 1);
            i = j;
        }
    }
    return texts;
}

// Every character (by code point) the window can show: printable ASCII, typed
// into any box, and whatever the string literals of the sources hold.
std::set<char32_t> TextCharacters(QString& scanned)
{
    std::set<char32_t> wanted;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        wanted.insert(c);
    QDirIterator files(QStringLiteral(CO2_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        scanned += file.fileName() + u'\n';
        for (char32_t c : StringLiterals(QString::fromUtf8(file.readAll())).toUcs4()) {
            if (c > 0x7F)
                wanted.insert(c);
        }
    }
    return wanted;
}

}  // namespace

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void init() { fixture_ = std::make_unique<WindowFixture>(QStringList{}, WindowFixture::Com1::Missing); }
    void cleanup() { fixture_.reset(); }
    void everyCharacterInItsFace();
    void builtInFaces_data();
    void builtInFaces();
    void literalsFound();
    void everySourceTextInTheFace();

private:
    std::unique_ptr<WindowFixture> fixture_;
};

// Laid out as the control lays it out, every glyph run of its text is in the
// control's own face: a character missing from it would come from another.
void TestFonts::everyCharacterInItsFace()
{
    int texts = 0;
    for (QWidget* w : fixture_->window().findChildren<QWidget*>()) {
        const QString text = TextOf(w);
        if (text.isEmpty())
            continue;
        ++texts;
        const QString face = QFontInfo(w->font()).family();
        QTextLayout layout(text, w->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            glyphs += static_cast<int>(run.glyphIndexes().size());
            QVERIFY2(run.rawFont().familyName() == face,
                     qPrintable(QStringLiteral("%1: \"%2\" partly in %3, not %4")
                                    .arg(w->objectName(), text, run.rawFont().familyName(), face)));
        }
        QVERIFY2(glyphs > 0, qPrintable(w->objectName()));
    }
    QVERIFY(texts > 60);  // the window's frames, labels, boxes and buttons
}

void TestFonts::builtInFaces_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("copyright");
    const QString cjk = QStringLiteral(":/fonts/LICENSE-NotoSansMonoCJK.txt");
    const QString unit = QStringLiteral(":/fonts/LICENSE-LinuxLibertineDisplay.txt");
    const QString traffic = QStringLiteral(":/fonts/LICENSE-DejaVuSansMono.txt");
    QTest::newRow("texts") << "Frame5"
                           << ":/fonts/ui_cjk.otf"
                           << "Co2tool Sans Mono CJK" << cjk << "Adobe";
    QTest::newRow("a box") << "txtTimerSet"
                           << ":/fonts/ui_cjk.otf"
                           << "Co2tool Sans Mono CJK" << cjk << "Adobe";
    QTest::newRow("unit") << "lblDanWei(0)"
                          << ":/fonts/unit.otf"
                          << "Co2tool Titling" << unit << "Philipp H. Poll";
    QTest::newRow("sent bytes") << "txtCommand"
                                << ":/fonts/traffic.ttf"
                                << "Co2tool Traffic Mono" << traffic << "Bitstream";
    QTest::newRow("received bytes") << "txtState"
                                    << ":/fonts/traffic.ttf"
                                    << "Co2tool Traffic Mono" << traffic << "Bitstream";
}

void TestFonts::builtInFaces()
{
    QFETCH(QString, control);
    QFETCH(QString, resource);
    QFETCH(QString, family);
    QFETCH(QString, licence);
    QFETCH(QString, copyright);
    QVERIFY(QFile::exists(resource));
    QWidget* w = fixture_->window().findChild<QWidget*>(control);
    QVERIFY(w);
    QCOMPARE(QFontInfo(w->font()).family(), family);
    // The face goes nowhere without its licence.
    QFile text(licence);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray notice = text.readAll();
    QVERIFY(notice.contains(copyright.toUtf8()));
    QVERIFY(notice.contains("Permission is hereby granted"));
}

// The scanner the coverage check stands on, on the forms the sources use.
void TestFonts::literalsFound()
{
    const QString source = QStringLiteral("a = QStringLiteral(\"端口\"); // \"注\" 释\n"
                                          "/* \"块\" */ b = u\"x\\\"引\"; c = '\"'; d = \"尾\";\n"
                                          "e = R\"(\\s\"原\")\";");
    QCOMPARE(StringLiterals(source), QStringLiteral("端口x\\\"引尾\\s\"原\""));
}

// A text added to the sources without re-cutting the face (scripts/fonts.sh)
// would show that character in a fallback face, or as a box where none is installed.
void TestFonts::everySourceTextInTheFace()
{
    QFile file(QStringLiteral(":/fonts/ui_cjk.otf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont face(file.readAll(), 12);
    QVERIFY(face.isValid());
    QString scanned;
    const std::set<char32_t> wanted = TextCharacters(scanned);
    QVERIFY2(scanned.contains(QStringLiteral("/src/ui/layout_table.cpp")), qPrintable(scanned));
    QVERIFY(wanted.count(U'开') == 1);  // 开, of the port button
    QStringList missing;
    for (char32_t c : wanted) {
        if (!face.supportsCharacter(c))
            missing << QString::fromUcs4(&c, 1)
                           + QStringLiteral(" (U+%1)").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not in the committed face, run scripts/fonts.sh: ") + missing.join(u", ")));
}

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
