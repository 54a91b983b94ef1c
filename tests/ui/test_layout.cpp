// The main window's layout as built: every control's name, kind, text, place,
// size and visibility against the window's description, plus the lists, the
// focus order, the link indicator, colours and fonts.
#include "support/window_fixture.h"
#include "ui/layout.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QStatusBar>
#include <QTest>

namespace {

// The window's controls as described, in twips relative to the container.
struct Expected {
    // Looked up as the object name, so it must be unique within the window. It also serves as the
    // row's tag in the test output.
    const char* name;
    // The exact class name from the meta-object. A subclass with its own Q_OBJECT would no longer
    // match.
    const char* kind;
    const char* container;
    const char* text;
    // left and top count from the container's corner, not the window's. The test turns each of the
    // four numbers into pixels on its own.
    int left, top, width, height;
    // Looked up letter by letter, so the order within the string does not matter and "" means
    // visible, left-aligned, black on a filled background.
    const char* flags;  // H hidden, C centred, R red text, T transparent background
};

// The number of rows counts too: controlCount() adds its extra widgets to it, so a control added
// to the window needs a row here.
const Expected kControls[] = {
    {"Frame5", "QGroupBox", "frmMain", "串口设置", 120, 120, 2415, 6615, ""},
    {"Frame10", "QGroupBox", "frmMain", "MODBUS设置", 2640, 120, 6375, 735, ""},
    {"Frame12", "QGroupBox", "frmMain", "设备地址修改操作", 2640, 960, 6375, 1095, ""},
    {"Frame3", "QGroupBox", "frmMain", "数据及参数查询", 2640, 2280, 6375, 4455, ""},

    {"Label8(0)", "QLabel", "Frame10", "设备地址", 120, 360, 855, 255, ""},
    {"txtStationID", "QLineEdit", "Frame10", "2", 840, 360, 495, 270, "C"},
    {"Label8(3)", "QLabel", "Frame10", "功 能 码", 1560, 360, 855, 255, ""},
    {"txtFunID", "QLineEdit", "Frame10", "3", 2280, 360, 495, 270, "C"},
    {"Label8(1)", "QLabel", "Frame10", "超始地址", 2880, 360, 855, 255, ""},
    {"txtStartID", "QLineEdit", "Frame10", "0", 3600, 360, 495, 270, "C"},
    {"Label8(2)", "QLabel", "Frame10", "数据长度", 4320, 360, 735, 255, ""},
    {"txtDataLength", "QLineEdit", "Frame10", "8", 5040, 360, 495, 270, "C"},

    {"Label2(7)", "QLabel", "Frame12", "将地址       改为", 240, 360, 1575, 255, ""},
    {"txtSetID(0)", "QLineEdit", "Frame12", "1", 840, 360, 435, 270, ""},
    {"txtSetID(1)", "QLineEdit", "Frame12", "1", 1920, 360, 555, 270, ""},
    {"cmdChangeID", "QPushButton", "Frame12", "执行", 2880, 360, 1215, 375, ""},
    {"cmdReadAdd", "QPushButton", "Frame12", "读地址", 4560, 360, 1215, 375, ""},
    {"Label2(13)", "QLabel", "Frame12", "地址值范围为：1-250", 240, 720, 1815, 255, "R"},

    {"lblDanWei(2)", "QLabel", "Frame3", "CO2含量", 240, 360, 1395, 300, "T"},
    {"txtValue(0)", "QLineEdit", "Frame3", "0", 1680, 360, 1000, 270, "C"},
    {"lblDanWei(0)", "QLabel", "Frame3", "PPM", 2760, 360, 615, 255, "RT"},
    {"lblDanWei(1)", "QLabel", "Frame3", "当前DA输出值", 240, 720, 1395, 300, "HT"},
    {"txtValue(1)", "QLineEdit", "Frame3", "0", 1680, 720, 1000, 270, "HC"},
    {"Label2(5)", "QLabel", "Frame3", "值范围为：0-20000", 4080, 720, 1935, 255, "HR"},
    {"lblDanWei(6)", "QLabel", "Frame3", "量程缩放系数", 240, 1080, 1395, 300, "T"},
    {"txtValue(2)", "QLineEdit", "Frame3", "0", 1680, 1080, 1000, 270, "C"},
    {"cmdSet(0)", "QPushButton", "Frame3", "设置", 2760, 1080, 855, 275, ""},
    {"Label2(4)", "QLabel", "Frame3", "值范围为：0.20.00-4.00", 3720, 1080, 2175, 255, "R"},
    {"lblDanWei(5)", "QLabel", "Frame3", "偏移校准值", 240, 1440, 1395, 300, "T"},
    {"txtValue(3)", "QLineEdit", "Frame3", "0", 1680, 1440, 1000, 270, "C"},
    {"cmdSet(1)", "QPushButton", "Frame3", "设置", 2760, 1440, 855, 275, ""},
    {"Label2(1)", "QLabel", "Frame3", "值范围为：-1000-1000", 3720, 1440, 2175, 255, "R"},
    {"lblDanWei(7)", "QLabel", "Frame3", "量程最大值", 240, 1800, 1395, 300, "T"},
    {"txtValue(4)", "QLineEdit", "Frame3", "0", 1680, 1800, 1000, 270, "C"},
    {"cmdSet(2)", "QPushButton", "Frame3", "设置", 2760, 1800, 855, 275, ""},
    {"Label2(3)", "QLabel", "Frame3", "值范围为：0-5000", 3720, 1800, 2175, 255, "R"},
    {"lblDanWei(12)", "QLabel", "Frame3", "报警上限值", 240, 2160, 1395, 300, "T"},
    {"txtValue(5)", "QLineEdit", "Frame3", "0", 1680, 2160, 1000, 270, "C"},
    {"cmdSet(3)", "QPushButton", "Frame3", "设置", 2760, 2160, 855, 275, ""},
    {"Label2(2)", "QLabel", "Frame3", "范围为：1-5000,默认1000", 3720, 2160, 2295, 255, "R"},
    {"lblDanWei(9)", "QLabel", "Frame3", "DA输出最大值", 240, 2520, 1395, 300, "HT"},
    {"txtValue(6)", "QLineEdit", "Frame3", "0", 1680, 2520, 1000, 270, "HC"},
    {"cmdSet(4)", "QPushButton", "Frame3", "设置", 2760, 2520, 855, 275, "H"},
    {"Label2(6)", "QLabel", "Frame3", "值范围为：4000-4095", 3720, 2520, 2175, 255, "HR"},
    {"lblDanWei(11)", "QLabel", "Frame3", "DA输出最小值", 240, 2880, 1395, 300, "HT"},
    {"txtValue(7)", "QLineEdit", "Frame3", "0", 1680, 2880, 1000, 270, "HC"},
    {"cmdSet(5)", "QPushButton", "Frame3", "设置", 2760, 2880, 855, 275, "H"},
    {"Label2(0)", "QLabel", "Frame3", "值范围为：750-9000", 3720, 2880, 2055, 255, "HR"},
    {"Label8(4)", "QLabel", "Frame3", "定时时长(ms)", 240, 3840, 1215, 255, ""},
    {"txtTimerSet", "QLineEdit", "Frame3", "1000", 1560, 3840, 615, 270, ""},
    {"comDoOnce", "QPushButton", "Frame3", "单次", 2880, 3720, 975, 375, ""},
    {"cmdOneM", "QPushButton", "Frame3", "循环", 4020, 3720, 975, 375, ""},
    {"cmdStopOnce", "QPushButton", "Frame3", "停止", 5160, 3720, 855, 375, ""},

    {"Label3", "QLabel", "Frame5", "串口号", 360, 240, 1092, 252, ""},
    {"Combo1", "QComboBox", "Frame5", "COM4", 1080, 240, 855, 300, ""},
    {"Label5(2)", "QLabel", "Frame5", "波特率", 360, 600, 612, 252, ""},
    {"Combo2", "QComboBox", "Frame5", "9600", 1080, 600, 855, 300, ""},
    {"Label5(0)", "QLabel", "Frame5", "校验位", 360, 960, 612, 252, ""},
    {"Combo3", "QComboBox", "Frame5", "无校验", 1080, 960, 855, 300, ""},
    {"Label5(1)", "QLabel", "Frame5", "数据位", 360, 1320, 612, 252, ""},
    {"Combo4", "QComboBox", "Frame5", "8", 1080, 1320, 855, 300, ""},
    {"Label5(3)", "QLabel", "Frame5", "停止位", 360, 1680, 612, 252, ""},
    {"Combo5", "QComboBox", "Frame5", "1", 1080, 1680, 855, 300, ""},
    {"cmdCom", "QPushButton", "Frame5", "打开串口", 1200, 2040, 975, 375, ""},
    {"Picture2", "QFrame", "Frame5", "", 120, 2160, 900, 255, ""},
    {"imgConnected", "QLabel", "Picture2", "", 360, 0, 240, 240, ""},
    {"ImgYellow", "QLabel", "Picture2", "", 360, 0, 240, 240, ""},
    {"imgNotConnected", "QLabel", "Picture2", "", 360, 0, 225, 240, ""},
    {"Label7", "QLabel", "Frame5", "串口发送数据", 120, 2640, 1332, 252, ""},
    {"txtCommand", "QPlainTextEdit", "Frame5", "", 120, 2880, 2175, 555, ""},
    {"Label1(0)", "QLabel", "Frame5", "串口接收数据", 120, 3600, 1332, 252, ""},
    {"txtState", "QPlainTextEdit", "Frame5", "", 120, 3840, 2175, 735, ""},
    {"Label1(1)", "QLabel", "Frame5", "成功接收/循环 计数", 120, 4680, 1935, 255, ""},
    {"lblErrCounter", "QLabel", "Frame5", "0", 120, 5040, 975, 255, "C"},
    {"lblCounter", "QLabel", "Frame5", "0", 1320, 5040, 975, 255, "C"},
    {"Label1(2)", "QLabel", "Frame5", "适用产品型号", 120, 5400, 1935, 255, "R"},
    {"Label1(3)", "QLabel", "Frame5", "RT3310C", 120, 5640, 1215, 255, ""},
    {"Label1(4)", "QLabel", "Frame5", "RV3310C", 120, 5880, 1215, 255, ""},
    {"Label1(5)", "QLabel", "Frame5", "", 120, 6120, 1215, 255, ""},
};

// 15 twips a pixel, to the nearest pixel.
int Px(int twips) { return qRound(twips / 15.0); }

// A widget of none of these classes, such as the plain frame Picture2, gives a null string, which
// QCOMPARE takes as equal to the "" in its row.
QString TextOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* box = qobject_cast<const QLineEdit*>(w))
        return box->text();
    if (auto* area = qobject_cast<const QPlainTextEdit*>(w))
        return area->toPlainText();
    // For an editable list this is the text in its edit field. That is how Combo1 can show COM4
    // while no entry is chosen.
    if (auto* list = qobject_cast<const QComboBox*>(w))
        return list->currentText();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    return {};
}

// The vertical part is masked off, so a row says nothing about it.
Qt::Alignment HorizontalAlignment(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->alignment() & Qt::AlignHorizontal_Mask;
    if (auto* box = qobject_cast<const QLineEdit*>(w))
        return box->alignment() & Qt::AlignHorizontal_Mask;
    // Kinds that are not asked for their alignment count as left, which lets their rows go without
    // a C.
    return Qt::AlignLeft;
}

const QColor kGrey(224, 224, 224);

// Counts the layout requests the watched widgets get.
class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    // Returns false so that the event still reaches the watched widget: requests are counted, not
    // swallowed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

}  // namespace

// All tests but the last share one window, built once in initTestCase(). Qt Test runs the slots in
// the order declared here, so a test that changes a text puts it back for those after it.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void window();
    void controls_data();
    void controls();
    void controlCount();
    void statusLine();
    void lines();
    void lists_data();
    void lists();
    void buttonsAreNotDefault();
    void textAreas();
    void focusOrder();
    void indicator();
    void fonts();
    void focusOrderOfRealWindow();  // last: it takes the focus from the window above

private:
    // Searches the whole tree below the window, and a control of another class than T counts as
    // missing. The result is then null, with the name in the log, since a failed QVERIFY on the
    // pointer alone would not tell which control it was.
    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* w = frmMain_.findChild<T*>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }

    // A QWidget member needs a running QApplication. QTEST_MAIN creates the application before it
    // constructs the test object.
    QWidget frmMain_;
    Controls ui_;
};

// Runs once before the other slots. If it fails, Qt Test skips them, so they can rely on a built
// and shown window.
void TestLayout::initTestCase()
{
    ui_ = BuildLayout(frmMain_);
    CentreOnScreen(frmMain_);
    // Has to come before the checks: isVisible() is false for every child as long as its window is
    // not shown, and controls() compares it.
    frmMain_.show();
    QVERIFY(QTest::qWaitForWindowActive(&frmMain_));
}

void TestLayout::window()
{
    QCOMPARE(frmMain_.objectName(), QStringLiteral("frmMain"));
    QCOMPARE(frmMain_.windowTitle(), QStringLiteral("RT3310C及RV3310C系列VantrelCO2传感器工具软件"));
    // The layout's client area, 607 × 454, and the status line under it.
    const QWidget* bar = Find("barStatus");
    QVERIFY(bar);
    QVERIFY(bar->height() > 0);
    // The bar's height depends on the style and the font, so it is taken from the bar itself. Only
    // the 454 above it is fixed.
    QCOMPARE(frmMain_.size(), QSize(607, 454 + bar->height()));
    const Qt::WindowFlags flags = frmMain_.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QCOMPARE(frmMain_.palette().color(QPalette::Window), kGrey);
    // One of the five sizes is not square, 240 × 229, and the next check names it.
    QCOMPARE(frmMain_.windowIcon().availableSizes().size(), 5);
    QVERIFY(frmMain_.windowIcon().availableSizes().contains(QSize(240, 229)));
    QCOMPARE(ui_.frmMain, &frmMain_);
}

// Passes the index rather than the row itself: an int needs no meta-type registration to go
// through QFETCH.
void TestLayout::controls_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kControls)); ++i)
        QTest::newRow(kControls[i].name) << i;
}

void TestLayout::controls()
{
    QFETCH(int, row);
    const Expected& e = kControls[row];
    const QString flags = QLatin1String(e.flags);

    QWidget* w = Find(e.name);
    QVERIFY(w);
    // Both sides are const char*, for which QCOMPARE compares the characters and not the pointers.
    QCOMPARE(w->metaObject()->className(), e.kind);
    QCOMPARE(w->parentWidget()->objectName(), QLatin1String(e.container));
    QCOMPARE(TextOf(w), QString::fromUtf8(e.text));
    // Position and size are rounded separately. Frame5 comes to (8, 8) and 161 × 441 without a
    // remainder, while Label3, 1092 × 252 twips, is 72.8 × 16.8 and so must be 73 × 17.
    QCOMPARE(w->geometry(), QRect(Px(e.left), Px(e.top), Px(e.width), Px(e.height)));
    // True for a control that is covered by another as well: the three pictures in Picture2 lie on
    // one spot and none of them has an H.
    QCOMPARE(w->isVisible(), !flags.contains(QLatin1Char('H')));
    QCOMPARE(HorizontalAlignment(w), flags.contains(QLatin1Char('C')) ? Qt::AlignHCenter : Qt::AlignLeft);

    // The labels in Picture2 carry pictures instead of text, so text colour and fill are left out
    // for them. indicator() checks their pixels.
    if (qobject_cast<QLabel*>(w) && w->parentWidget()->objectName() != QLatin1String("Picture2")) {
        QCOMPARE(w->palette().color(QPalette::WindowText),
                 flags.contains(QLatin1Char('R')) ? QColor(255, 0, 0) : QColor(0, 0, 0));
        QCOMPARE(w->autoFillBackground(), !flags.contains(QLatin1Char('T')));
    }
    // The two text areas come in here as well, since QPlainTextEdit derives from QFrame. It is
    // their Window colour that must be grey; the area behind their text is painted in the Base
    // colour.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QFrame*>(w))
        QCOMPARE(w->palette().color(QPalette::Window), kGrey);
}

// Nothing beyond the described controls, the two lines, the status line's bar
// and label, and the lists' own parts.
void TestLayout::controlCount()
{
    QStringList named;
    for (QWidget* w : frmMain_.findChildren<QWidget*>()) {
        // Qt gives some of its internal children names starting with qt_, and others have no name
        // at all. Neither kind is a control of the layout.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            named << w->objectName();
    }
    // The four are Line2, Line1(0), barStatus and lblStatus.
    QCOMPARE(named.size(), int(std::size(kControls)) + 4);
}

// Under the layout, across the window: nothing of the layout lies under it.
void TestLayout::statusLine()
{
    auto* bar = Find<QStatusBar>("barStatus");
    auto* label = Find<QLabel>("lblStatus");
    QVERIFY(bar && label);
    QCOMPARE(bar->parentWidget(), &frmMain_);
    QCOMPARE(label->parentWidget(), bar);
    QCOMPARE(ui_.lblStatus, label);
    QCOMPARE(bar->geometry(), QRect(0, 454, 607, bar->height()));
    QVERIFY(bar->isVisible());
    QVERIFY(label->isVisible());
    QVERIFY(label->text().isEmpty());
    for (QWidget* w : frmMain_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // bottom() is y + height - 1, so a control may reach right up to the bar. Frame3 has y =
        // 152 and a height of 297, hence a bottom of 448, below the limit of 454. A child that is
        // a window of its own has screen coordinates and is passed over.
        if (w != bar && !w->isWindow())
            QVERIFY2(w->geometry().bottom() < bar->geometry().top(), qPrintable(w->objectName()));
    }
    // Without Tab focus the label stays out of the order that focusOrder() walks through.
    QCOMPARE(label->focusPolicy() & Qt::TabFocus, 0);

    // Where the bar's layout puts it (2 px in, across the rest), and of that
    // size for good: a new text, longer or shorter, lays nothing out again.
    QCOMPARE(label->geometry(), QRect(2, 3, 605, label->height()));
    QVERIFY(label->height() >= label->fontMetrics().height());
    LayoutRequests relayouts;
    // The bar is watched, not the label, because a layout request goes to the widget that owns the
    // layout. The filter is a local object and drops off the bar when it is destroyed at the end
    // of the test.
    bar->installEventFilter(&relayouts);
    // The empty text comes last on purpose: it leaves the label as it was found, and fonts() later
    // skips labels without text.
    for (const char* text : {"应答正常  12:00:00", "串口已断开 COM1 (/dev/ttyUSB0: 设备不存在)  12:00:01", ""}) {
        label->setText(QString::fromUtf8(text));
        // Layout requests are posted, not sent. Without delivering them here the count would stay
        // 0 whatever the label did.
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(relayouts.count, 0);
    QCOMPARE(label->geometry(), QRect(2, 3, 605, label->height()));
}

void TestLayout::lines()
{
    // Line2 from (120, 3480) to (6120, 3480) in Frame3; Line1(0) from (1200, 5040) to (1080, 5280) in Frame5.
    auto* line2 = Find("Line2");
    auto* line1 = Find("Line1(0)");
    QVERIFY(line2 && line1);
    QCOMPARE(line2->parentWidget(), Find("Frame3"));
    QCOMPARE(line1->parentWidget(), Find("Frame5"));
    // A QRect made from two points includes both. Line2 runs from (8, 232) to (408, 232), so it is
    // 401 wide and 1 high, the height checked on its image below.
    QCOMPARE(line2->geometry(), QRect(QPoint(Px(120), Px(3480)), QPoint(Px(6120), Px(3480))));
    // The corners are put in order, giving x from 72 to 80 and y from 336 to 352. The rectangle
    // therefore no longer tells which way the line slopes, and the pixels have to show it.
    QCOMPARE(line1->geometry(), QRect(QPoint(Px(1080), Px(5040)), QPoint(Px(1200), Px(5280))));
    QCOMPARE(line2->focusPolicy(), Qt::NoFocus);

    // The slash runs from the top right to the bottom left, one black pixel wide.
    const QImage slash = line1->grab().toImage();
    const QColor ink(0, 0, 0);
    QCOMPARE(slash.pixelColor(slash.width() - 1, 0), ink);
    QCOMPARE(slash.pixelColor(0, slash.height() - 1), ink);
    // The top left corner must be free of ink. Otherwise a filled box, or both diagonals, would
    // pass the two checks above.
    QVERIFY(slash.pixelColor(0, 0) != ink);
    const QImage rule = line2->grab().toImage();
    QCOMPARE(rule.height(), 1);
    QCOMPARE(rule.pixelColor(rule.width() / 2, 0), ink);
}

void TestLayout::lists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");
    QStringList ports;
    // i counts from 0 and the names from 1, so the list runs from COM1 to COM25.
    for (int i = 0; i < 25; ++i)
        ports << QStringLiteral("COM") + QString::number(i + 1);
    QTest::newRow("Combo1") << "Combo1" << ports;
    QTest::newRow("Combo2") << "Combo2" << QStringList{"9600", "19200"};
    QTest::newRow("Combo3") << "Combo3" << QStringList{"无校验"};
    QTest::newRow("Combo4") << "Combo4" << QStringList{"8"};
    QTest::newRow("Combo5") << "Combo5" << QStringList{"1"};
}

void TestLayout::lists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    auto* list = Find<QComboBox>(qPrintable(name));
    QVERIFY(list);
    // Only an editable list can show a text, such as COM4, with no entry chosen.
    QVERIFY(list->isEditable());
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    QCOMPARE(items, entries);
    QCOMPARE(list->currentIndex(), -1);  // the layout's text, no entry chosen yet
}

void TestLayout::buttonsAreNotDefault()
{
    const auto buttons = frmMain_.findChildren<QPushButton*>();
    // The number of QPushButton rows in kControls. findChildren() returns hidden widgets too, so
    // cmdSet(4) and cmdSet(5) are among the twelve.
    QCOMPARE(buttons.size(), 12);
    for (QPushButton* b : buttons) {
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }
}

void TestLayout::textAreas()
{
    for (QPlainTextEdit* area : {ui_.txtCommand, ui_.txtState}) {
        QCOMPARE(area->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!area->isReadOnly());
    }
    // A request's frame text wraps inside the box instead of running past it.
    ui_.txtCommand->setPlainText(QStringLiteral("01 03 00 00 00 08 44 0C 01 03 00 00 00 08 44 0C "));
    // The text has no line break and so is a single block; more than one line in it can only come
    // from wrapping. The wait allows for a layout that is done later from the event loop.
    QTRY_VERIFY(ui_.txtCommand->document()->firstBlock().layout()->lineCount() > 1);
    // The scroll bar is switched off but still keeps its range. A maximum of 0 means that no line
    // is wider than the box.
    QCOMPARE(ui_.txtCommand->horizontalScrollBar()->maximum(), 0);
    ui_.txtCommand->clear();
}

// Real Tab presses from the start focus round the whole window and back.
void CheckFocusOrder(QWidget& window)
{
    // One full round: 30 stops and the first again at the end. Hidden controls such as txtValue(1)
    // and cmdSet(4) are absent because Tab passes over them. txtState and txtCommand are in it, so
    // Tab has to leave a text area and not type a tab into it.
    const QStringList expected = {
        "txtFunID",    "txtDataLength", "txtStartID",  "txtStationID", "cmdReadAdd",  "txtSetID(0)", "txtSetID(1)",
        "cmdChangeID", "Combo5",        "Combo4",      "Combo3",       "txtState",    "txtCommand",  "Picture2",
        "Combo2",      "cmdCom",        "Combo1",      "cmdSet(3)",    "cmdSet(2)",   "cmdSet(1)",   "cmdSet(0)",
        "txtValue(5)", "txtValue(4)",   "txtValue(3)", "txtValue(2)",  "txtValue(0)", "txtTimerSet", "comDoOnce",
        "cmdOneM",     "cmdStopOnce",   "txtFunID",
    };
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus may arrive a little after the window becomes active, hence the retry before the
    // widget is used.
    QTRY_VERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtFunID"));

    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        // Each press goes to whichever widget has the focus at that moment, as a user's would, so
        // a control that keeps the Tab to itself shows up as a repeated name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);

    // Going back from the first control must wrap round to the last one. The Tab after it returns
    // the focus to txtFunID, where the check began.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdStopOnce"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtFunID"));
}

// QVERIFY and QCOMPARE return only from the function they stand in, so a failure inside
// CheckFocusOrder() comes back here as a normal return. Nothing may follow that depends on its
// success.
void TestLayout::focusOrder() { CheckFocusOrder(frmMain_); }

// The same in the real window, whose lists get their own fields when their
// events are wired; its COM1 is missing, which start-up takes silently.
void TestLayout::focusOrderOfRealWindow()
{
    WindowFixture fixture({}, WindowFixture::Com1::Missing);
    fixture.window().activateWindow();
    CheckFocusOrder(fixture.window());
}

void TestLayout::indicator()
{
    // Back to front among Picture2's children: the last one shows.
    QStringList order;
    // children() follows the stacking order of sibling widgets, since raise() and lower() move a
    // child within this list. The last entry is therefore the one on top.
    for (QObject* child : ui_.Picture2->children()) {
        if (qobject_cast<QLabel*>(child))
            order << child->objectName();
    }
    QCOMPARE(order, (QStringList{"imgNotConnected", "ImgYellow", "imgConnected"}));
    QCOMPARE(ui_.Picture2->frameShape(), QFrame::NoFrame);
    QVERIFY(ui_.Picture2->autoFillBackground());

    struct Picture {
        QLabel* image;
        QColor disc;
        // The colour outside the disc: opaque grey for two of the pictures, fully transparent for
        // imgNotConnected.
        QColor corner;
    };
    const Picture pictures[] = {
        {ui_.imgConnected, QColor(40, 250, 2), QColor(212, 208, 200)},
        {ui_.ImgYellow, QColor(250, 238, 2), QColor(212, 208, 200)},
        {ui_.imgNotConnected, QColor(255, 0, 0), QColor(Qt::transparent)},
    };
    for (const Picture& p : pictures) {
        QCOMPARE(p.image->toolTip(), QStringLiteral("数据采集通讯状态指示"));
        // The pictures are 16 × 16, but imgNotConnected's label is only 15 pixels wide (225
        // twips). Scaling fits the picture in where it would otherwise be cut.
        QVERIFY(p.image->hasScaledContents());
        // ARGB32 keeps the alpha channel, without which the transparent corner could not be told
        // from a black one.
        const QImage picture = p.image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(16, 16));
        QCOMPARE(picture.pixelColor(10, 10), p.disc);  // lower right of the disc, away from the highlight
        QCOMPARE(picture.pixelColor(0, 0), p.corner);
        QCOMPARE(picture.pixelColor(15, 15), p.corner);
        const QColor highlight = picture.pixelColor(6, 5);
        // Only brighter than the disc is asked for, not an exact colour. Lightness is the mean of
        // the largest and smallest channel, for the green disc (250 + 2) / 2 = 126.
        QVERIFY2(highlight.lightness() > p.disc.lightness(), qPrintable(p.image->objectName()));
    }
}

void TestLayout::fonts()
{
    // The default face has the Chinese glyphs of the window.
    const QFontMetrics ui(frmMain_.font());
    // inFontUcs4() takes a whole code point. One QChar is enough for that here, as none of these
    // characters needs a surrogate pair.
    for (const QChar c : QStringLiteral("串口设置数据及参数查询将地址改为"))
        QVERIFY2(ui.inFontUcs4(c.unicode()), qPrintable(QString(c)));
    QVERIFY(QFontInfo(frmMain_.font()).pixelSize() >= 11);

    const QFont unit = Find("lblDanWei(0)")->font();
    QCOMPARE(unit.weight(), QFont::Light);
    QVERIFY(!unit.italic() && !unit.underline() && !unit.strikeOut());
    // A point is 1/72 inch, so 10.5 × 96 / 72 = 14. QFontInfo tells the size of the font really
    // used, not the one asked for.
    QCOMPARE(QFontInfo(unit).pixelSize(), 14);  // 10.5 points at 96 dpi
    QVERIFY(unit.family() != frmMain_.font().family());

    // Every shown label's text fits its box.
    for (QLabel* label : frmMain_.findChildren<QLabel*>()) {
        // Hidden labels go unchecked, as do those without text: the three pictures and the status
        // line, which statusLine() left empty.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QFontMetrics m(label->font());
        QVERIFY2(m.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->objectName()));
        // The font's height covers ascent and descent, which most texts do not fill, so two pixels
        // over are allowed. A label of 255 twips is 17 pixels high and takes a font of up to 19.
        QVERIFY2(m.height() <= label->height() + 2, qPrintable(label->objectName()));
    }
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
