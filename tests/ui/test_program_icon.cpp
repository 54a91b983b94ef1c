// The program icon, drawn one size at a time, against an icon holding all
// its sizes drawn up front: the same pixmap and actual size for every request,
// in every mode, and on the real window. The icon files committed for the
// package and the Windows program are what co2icons draws now.
#include "support/window_fixture.h"
#include "ui/pictures.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QIcon AllSizesUpFront()
{
    QIcon icon;
    for (const QSize& size : IconSizes())
        icon.addPixmap(QPixmap::fromImage(IconImage(size)));
    return icon;
}

QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

class TestProgramIcon : public QObject {
    Q_OBJECT

private slots:
    void sameAsAllSizes_data();
    void sameAsAllSizes();
    void sizes();
    void windowIcon();
    void committedFiles();
};

void TestProgramIcon::sameAsAllSizes_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QIcon::Mode>("mode");
    const struct {
        const char* name;
        QSize asked;
    } requests[] = {
        {"16 exactly", {16, 16}},
        {"24 exactly", {24, 24}},
        {"32 exactly", {32, 32}},
        {"48 exactly", {48, 48}},
        {"240x229 exactly", {240, 229}},
        {"smaller than any", {8, 8}},
        {"between 16 and 24", {20, 20}},
        {"between 48 and 240", {64, 64}},
        {"larger than any", {512, 512}},
        {"wide", {96, 32}},
        {"tall", {32, 96}},
    };
    const struct {
        const char* name;
        QIcon::Mode mode;
    } modes[] = {{"normal", QIcon::Normal}, {"disabled", QIcon::Disabled}, {"selected", QIcon::Selected}};
    for (const auto& r : requests) {
        for (const auto& m : modes)
            QTest::addRow("%s, %s", r.name, m.name) << r.asked << m.mode;
    }
}

void TestProgramIcon::sameAsAllSizes()
{
    QFETCH(QSize, asked);
    QFETCH(QIcon::Mode, mode);
    const QIcon lazy = ProgramIcon();
    const QIcon reference = AllSizesUpFront();
    QCOMPARE(lazy.actualSize(asked, mode), reference.actualSize(asked, mode));
    const QPixmap drawn = lazy.pixmap(asked, mode);
    QCOMPARE(drawn.size(), reference.pixmap(asked, mode).size());
    QCOMPARE(Pixels(drawn), Pixels(reference.pixmap(asked, mode)));
}

void TestProgramIcon::sizes()
{
    const QIcon lazy = ProgramIcon();
    const QIcon reference = AllSizesUpFront();
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (QIcon::State state : {QIcon::Off, QIcon::On})
            QCOMPARE(lazy.availableSizes(mode, state), reference.availableSizes(mode, state));
    }
    QVERIFY(!lazy.isNull());
}

// The real window carries it: its title's size as drawn up front.
void TestProgramIcon::windowIcon()
{
    WindowFixture fixture({}, WindowFixture::Com1::Missing);
    const QIcon icon = fixture.window().windowIcon();
    QCOMPARE(icon.availableSizes(), IconSizes());
    QCOMPARE(Pixels(icon.pixmap(QSize(16, 16))), IconImage(QSize(16, 16)));
}

// scripts/icons.sh writes them with co2icons; a change to the drawing without
// a new run would ship the old icon.
void TestProgramIcon::committedFiles()
{
    QTemporaryDir drawn;
    QVERIFY(drawn.isValid());
    QProcess tool;
    tool.start(QStringLiteral(CO2ICONS), {drawn.path()});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QDir committed(QStringLiteral(CO2_ICON_DIR));
    const QStringList files = QDir(drawn.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, committed.entryList(QDir::Files, QDir::Name));
    QCOMPARE(files.size(), IconSizes().size() + 1);  // a PNG a size, and the .ico
    for (const QString& name : files) {
        if (name.endsWith(u".png")) {
            // Pixels, not bytes: another zlib may pack the same picture differently.
            const QImage now(QDir(drawn.path()).filePath(name));
            QVERIFY2(!now.isNull(), qPrintable(name));
            const QImage then(committed.filePath(name));
            QVERIFY2(now.convertToFormat(QImage::Format_ARGB32) == then.convertToFormat(QImage::Format_ARGB32),
                     qPrintable(name + QStringLiteral(" differs: run scripts/icons.sh")));
        } else {
            QFile now(QDir(drawn.path()).filePath(name));
            QFile then(committed.filePath(name));
            QVERIFY(now.open(QIODevice::ReadOnly) && then.open(QIODevice::ReadOnly));
            QVERIFY2(now.readAll() == then.readAll(),
                     qPrintable(name + QStringLiteral(" differs: run scripts/icons.sh")));
        }
    }
}

QTEST_MAIN(TestProgramIcon)
#include "test_program_icon.moc"
