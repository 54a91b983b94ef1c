// The window's faces on the real window: each control's text is drawn in its
// own face, every character of it found there (none left to a fallback face),
// and where the build made them, the faces are the ones built into the program.
#include "support/window_fixture.h"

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

}  // namespace

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    void init() { fixture_ = std::make_unique<WindowFixture>(QStringList{}, WindowFixture::Com1::Missing); }
    void cleanup() { fixture_.reset(); }
    void everyCharacterInItsFace();
    void builtInFaces_data();
    void builtInFaces();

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
    if (!QFile::exists(resource))
        QSKIP("the build had no subset of this face (no fontTools or no installed face)");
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

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
