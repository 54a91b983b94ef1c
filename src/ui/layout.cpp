/*
 * Turns the layout tables into the main window's widgets. Each control row is made into a widget
 * of its kind, scaled from twips, placed in its container and entered in a map under its name. The
 * later steps find the widgets through that map: they fill the lists, set and stack the indicator
 * pictures, chain the tab order and collect typed pointers for the operations. The map must
 * therefore be complete before those steps run, and a container's row must come before the rows it
 * holds.
 */
#include "ui/layout.h"

#include "ui/fonts.h"
#include "ui/layout_table.h"
#include "ui/line_shape.h"
#include "ui/pictures.h"
#include "ui/status_line.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionComplex>
#include <algorithm>

namespace {

using layout::ControlRow;
using layout::Kind;

const QColor kGrey(224, 224, 224);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// Twips to device-independent pixels: 15 twips a pixel, rounded to the
// nearest pixel, each of left, top, width and height on its own. Qt scales
// these pixels on high-density screens, so the layout keeps its proportions.
constexpr int Px(int twips) { return (twips + 7) / 15; }

// Because the width is rounded apart from the left edge, a right edge may land a pixel away from
// its own rounding: left 10 and width 10 give 1 + 1 = 2, while Px(20) is 1.
QRect PxRect(const ControlRow& row) { return {Px(row.left), Px(row.top), Px(row.width), Px(row.height)}; }

// Adjusts the platform style to the classic look the layout was measured in:
// frames with their caption set into the top border line and an etched
// border, and lists with a narrow drop-down button so that a short entry fits
// its field. Apply it to the frames and lists only.
class WindowStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

constexpr int kArrowWidth = 14;  // the drop-down button of a list
// Pixels kept free around a list's edit field.
constexpr int kFieldFrame = 2;
constexpr int kCaptionIndent = 6;  // a frame's caption, from its left edge

// Moves four pieces, the arrow and edit field of a list and the border and caption of a frame, and
// leaves the rest to the base style. QRect::right() is left + width - 1, hence the + 1 terms. For
// a list 100 pixels wide at x 0 the arrow covers 86 to 99 and the edit field, 83 wide, covers 2 to
// 84. visualRect mirrors both for right-to-left text.
QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const
{
    const QRect r = option->rect;
    if (control == CC_ComboBox) {
        if (sub == SC_ComboBoxArrow)
            return visualRect(option->direction, r,
                              QRect(r.right() - kArrowWidth + 1, r.top(), kArrowWidth, r.height()));
        if (sub == SC_ComboBoxEditField)
            return visualRect(option->direction, r,
                              QRect(r.left() + kFieldFrame, r.top() + kFieldFrame,
                                    r.width() - kArrowWidth - 2 * kFieldFrame + 1, r.height() - 2 * kFieldFrame));
    }
    if (control == CC_GroupBox && sub == SC_GroupBoxFrame) {
        // The border runs through the middle of the caption line.
        const QRect label = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
        // Only the top edge moves; the bottom stays. With a caption 12 pixels high at y 0 the
        // border runs at y 5. Without a valid caption rectangle it starts at the very top.
        QRect frame = r;
        frame.setTop(label.isValid() ? label.center().y() : r.top());
        return frame;
    }
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel) {
        // The base style measures the caption; its size is kept and just its position changes.
        QRect label = QProxyStyle::subControlRect(control, option, sub, widget);
        label.moveTopLeft(QPoint(r.left() + kCaptionIndent, r.top()));
        return label;
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Etched: a shadow line with a light line below and to the right of it.
    const QRect r = option->rect.adjusted(0, 0, -1, -1);
    // The painter belongs to the caller, so its pen and brush are put back at the end.
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor(255, 255, 255));
    // A one-pixel pen makes drawRect cover one column and row more than the rectangle's size, so
    // both rectangles are shrunk. With an option rectangle 100 wide, the light line spans columns
    // 1 to 99 and the shadow 0 to 98, both inside it. The shadow is drawn second and wins where
    // the two cross.
    painter->drawRect(r.translated(1, 1).adjusted(0, 0, -1, -1));
    painter->setPen(QColor(160, 160, 160));
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    painter->restore();
}

void SetRole(QWidget& w, QPalette::ColorRole role, const QColor& colour)
{
    // Works on a copy of the current palette so that the other roles keep their colours.
    QPalette palette = w.palette();
    palette.setColor(role, colour);
    w.setPalette(palette);
}

QWidget* MakeLabel(const ControlRow& row, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(row.text), parent);
    label->setAlignment(((row.flags & layout::Centred) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // A label without the Transparent flag paints its own background; one with it lets whatever
    // lies beneath show through.
    label->setAutoFillBackground(!(row.flags & layout::Transparent));
    SetRole(*label, QPalette::WindowText, (row.flags & layout::RedText) ? kRed : kBlack);
    // layout::UnitFont is the row's flag, UnitFont() the face. Labels without the flag inherit the
    // window's font.
    if (row.flags & layout::UnitFont)
        label->setFont(UnitFont());
    return label;
}

QWidget* MakeTextBox(const ControlRow& row, QWidget* parent)
{
    auto* box = new QLineEdit(QString::fromUtf8(row.text), parent);
    if (row.flags & layout::Centred)
        box->setAlignment(Qt::AlignCenter);
    return box;
}

QWidget* MakeTextArea(const ControlRow& row, QWidget* parent)
{
    auto* area = new QPlainTextEdit(QString::fromUtf8(row.text), parent);
    area->setFont(TrafficFont());
    area->document()->setDocumentMargin(2);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With both bars off the wrap width stays the full width of the box; a bar appearing would
    // narrow it and break the lines elsewhere.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setTabChangesFocus(true);  // Tab moves on, as in every other box
    return area;
}

QWidget* MakeList(const ControlRow& row, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    // Editable, so the field can show a text that is not among the entries. NoInsert keeps typed
    // text from being added to the entries on Enter.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    // Set while the list is still empty; FillLists reads this text back and restores it after
    // adding the entries.
    list->setEditText(QString::fromUtf8(row.text));
    return list;
}

QWidget* MakeButton(const ControlRow& row, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(row.text), parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QWidget* MakeFrame(const ControlRow& row, QWidget* parent)
{
    auto* frame = new QGroupBox(QString::fromUtf8(row.text), parent);
    frame->setAutoFillBackground(true);
    return frame;
}

QWidget* MakePanel(const ControlRow&, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    // A plain QFrame takes no focus unless told to.
    panel->setFocusPolicy(Qt::StrongFocus);  // a Tab stop that draws no focus mark
    return panel;
}

QWidget* MakeImage(const ControlRow&, QWidget* parent)
{
    auto* image = new QLabel(parent);
    // The pixmap, set later by SetPictures, is stretched to the row's geometry, so the picture's
    // own size does not decide the control's.
    image->setScaledContents(true);
    image->setToolTip(QStringLiteral("数据采集通讯状态指示"));
    return image;
}

// A line row holds its two end points; the widget spans them, one pixel at least.
QWidget* MakeLine(const ControlRow& row, QWidget* parent)
{
    // For this kind the width and height fields hold the second point, not a size. From (30, 60)
    // to (150, 60) twips the points become (2, 4) and (10, 4), the box is 9 by 1 pixels, and the
    // shape receives (0, 0) and (8, 0), relative to the box. The minimum and maximum let the end
    // points come in either order.
    const QPoint a(Px(row.left), Px(row.top));
    const QPoint b(Px(row.width), Px(row.height));
    const QRect box(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                    QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    auto* line = new LineShape(a - box.topLeft(), b - box.topLeft(), parent);
    line->setGeometry(box);
    return line;
}

// A new Kind needs a case here: falling out of the switch returns null, which MakeControl and
// BuildLayout go on to use.
QWidget* MakeWidget(const ControlRow& row, QWidget* parent)
{
    switch (row.kind) {
    case Kind::Frame: return MakeFrame(row, parent);
    case Kind::Label: return MakeLabel(row, parent);
    case Kind::TextBox: return MakeTextBox(row, parent);
    case Kind::TextArea: return MakeTextArea(row, parent);
    case Kind::List: return MakeList(row, parent);
    case Kind::Button: return MakeButton(row, parent);
    case Kind::Panel: return MakePanel(row, parent);
    case Kind::Image: return MakeImage(row, parent);
    case Kind::Line: return MakeLine(row, parent);
    }
    return nullptr;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent)
{
    QWidget* w = MakeWidget(row, parent);
    // A line has already placed itself; PxRect would take its second end point for a size.
    if (row.kind != Kind::Line)
        w->setGeometry(PxRect(row));
    return w;
}

void ShapeWindow(QWidget& frmMain)
{
    frmMain.setObjectName(QStringLiteral("frmMain"));
    frmMain.setWindowTitle(QStringLiteral("RT3310C及RV3310C系列VantrelCO2传感器工具软件"));
    // Sizable, with system menu, minimise and close, but no maximise button.
    frmMain.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Fixed colours rather than the desktop's, so the window stays black on grey under a dark
    // theme. Child widgets inherit these roles unless they set their own.
    QPalette palette = frmMain.palette();
    palette.setColor(QPalette::Window, kGrey);
    palette.setColor(QPalette::WindowText, kBlack);
    frmMain.setPalette(palette);
    frmMain.setAutoFillBackground(true);
    frmMain.setFont(UiFont());
    frmMain.setWindowIcon(ProgramIcon());
    // resize() sets the client area; the title bar and borders come on top of it.
    frmMain.resize(Px(layout::kClientWidth), Px(layout::kClientHeight));
}

// Looks controls up by name and type for the steps after creation. It keeps a reference to the
// map, which must outlive it.
class Finder {
public:
    explicit Finder(const QHash<QString, QWidget*>& widgets) : widgets_(widgets) {}

    template <typename T>
    T* Get(const QString& name) const
    {
        // An unknown name yields null and so does a widget of another class, so the one check
        // covers both. qFatal ends the program, which makes a mismatch between table and code show
        // at start-up.
        auto* w = qobject_cast<T*>(widgets_.value(name));
        if (!w)
            qFatal("layout: no control %s of the expected kind", qPrintable(name));
        return w;
    }
    // Element i is the control named "base(i)": txtSetID(0), txtSetID(1) and so on. The array's
    // size sets how many are looked up, so the table needs a row for each element.
    template <typename T, std::size_t N>
    void GetArray(std::array<T*, N>& into, const char* base) const
    {
        for (std::size_t i = 0; i < N; ++i)
            into[i] = Get<T>(QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i));
    }

private:
    const QHash<QString, QWidget*>& widgets_;
};

// The types asked for here must match what the Make functions create for the row's kind. The
// pointers do not own the widgets, which belong to the window. lblStatus is not in the tables;
// BuildLayout adds it afterwards.
Controls Collect(QWidget& frmMain, const Finder& f)
{
    Controls c;
    c.frmMain = &frmMain;
    c.txtStationID = f.Get<QLineEdit>(QStringLiteral("txtStationID"));
    c.txtFunID = f.Get<QLineEdit>(QStringLiteral("txtFunID"));
    c.txtStartID = f.Get<QLineEdit>(QStringLiteral("txtStartID"));
    c.txtDataLength = f.Get<QLineEdit>(QStringLiteral("txtDataLength"));
    f.GetArray(c.txtSetID, "txtSetID");
    c.cmdChangeID = f.Get<QPushButton>(QStringLiteral("cmdChangeID"));
    c.cmdReadAdd = f.Get<QPushButton>(QStringLiteral("cmdReadAdd"));
    f.GetArray(c.txtValue, "txtValue");
    f.GetArray(c.cmdSet, "cmdSet");
    c.txtTimerSet = f.Get<QLineEdit>(QStringLiteral("txtTimerSet"));
    c.comDoOnce = f.Get<QPushButton>(QStringLiteral("comDoOnce"));
    c.cmdOneM = f.Get<QPushButton>(QStringLiteral("cmdOneM"));
    c.cmdStopOnce = f.Get<QPushButton>(QStringLiteral("cmdStopOnce"));
    c.Combo1 = f.Get<QComboBox>(QStringLiteral("Combo1"));
    c.Combo2 = f.Get<QComboBox>(QStringLiteral("Combo2"));
    c.Combo3 = f.Get<QComboBox>(QStringLiteral("Combo3"));
    c.Combo4 = f.Get<QComboBox>(QStringLiteral("Combo4"));
    c.Combo5 = f.Get<QComboBox>(QStringLiteral("Combo5"));
    c.cmdCom = f.Get<QPushButton>(QStringLiteral("cmdCom"));
    c.Picture2 = f.Get<QFrame>(QStringLiteral("Picture2"));
    c.imgConnected = f.Get<QLabel>(QStringLiteral("imgConnected"));
    c.ImgYellow = f.Get<QLabel>(QStringLiteral("ImgYellow"));
    c.imgNotConnected = f.Get<QLabel>(QStringLiteral("imgNotConnected"));
    c.txtCommand = f.Get<QPlainTextEdit>(QStringLiteral("txtCommand"));
    c.txtState = f.Get<QPlainTextEdit>(QStringLiteral("txtState"));
    c.lblErrCounter = f.Get<QLabel>(QStringLiteral("lblErrCounter"));
    c.lblCounter = f.Get<QLabel>(QStringLiteral("lblCounter"));
    return c;
}

// The lists show their layout text with no entry chosen, so that choosing
// an entry at start-up is a change like any other.
void FillLists(const QHash<QString, QWidget*>& widgets)
{
    for (const layout::ListRow& row : layout::ListRows()) {
        auto* list = qobject_cast<QComboBox*>(widgets.value(QLatin1String(row.name)));
        // Saved first because adding entries to an empty combo box selects the first one and
        // overwrites the field, and setting the index to -1 then clears it.
        const QString text = list->currentText();
        list->addItems(row.entries());
        list->setCurrentIndex(-1);
        list->setEditText(text);
    }
}

void SetPicture(QLabel& image, Indicator which)
{
    image.setPixmap(QPixmap::fromImage(IndicatorImage(which)));
    // The indicator changes twice a poll. An image that hides all behind it
    // says so, and bringing it to the front repaints it alone rather than
    // the panel and the other two images as well.
    image.setAttribute(Qt::WA_OpaquePaintEvent, IndicatorIsOpaque(which));
}

void SetPictures(const Finder& f)
{
    SetPicture(*f.Get<QLabel>(QStringLiteral("imgConnected")), Indicator::Connected);
    SetPicture(*f.Get<QLabel>(QStringLiteral("ImgYellow")), Indicator::Busy);
    SetPicture(*f.Get<QLabel>(QStringLiteral("imgNotConnected")), Indicator::NotConnected);
    // Each raise() puts its widget in front of its siblings, so the last name in the list ends up
    // on top.
    for (const char* name : layout::IndicatorStacking())
        f.Get<QWidget>(QLatin1String(name))->raise();
}

void SetFocusOrder(const Finder& f)
{
    const auto order = layout::FocusOrder();
    // Chained in pairs from the front, since setTabOrder places its second widget right after its
    // first. The list must not be empty: front() below receives the starting focus.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(f.Get<QWidget>(QLatin1String(order[i - 1])), f.Get<QWidget>(QLatin1String(order[i])));
    f.Get<QWidget>(QLatin1String(order.front()))->setFocus();
}

}  // namespace

Controls BuildLayout(QWidget& frmMain)
{
    ShapeWindow(frmMain);
    auto* style = new WindowStyle;
    // setStyle() does not take ownership, so the window owns the one style object that the frames
    // and lists share.
    style->setParent(&frmMain);

    QHash<QString, QWidget*> widgets;
    for (const ControlRow& row : layout::ControlRows()) {
        // A container is looked up among the widgets made so far, and the row's position counts
        // from that container's corner. Rows without one sit directly in the window.
        QWidget* parent = row.container ? widgets.value(QLatin1String(row.container)) : &frmMain;
        Q_ASSERT(parent);
        QWidget* w = MakeControl(row, parent);
        w->setObjectName(QLatin1String(row.name));
        // An explicit hide() holds when the window is shown; the other controls appear together
        // with it.
        if (row.flags & layout::Hidden)
            w->hide();
        widgets.insert(w->objectName(), w);
        // A style set on a widget does not pass to its children, so controls inside a frame keep
        // the platform's look.
        if (row.kind == Kind::Frame || row.kind == Kind::List)
            w->setStyle(style);
    }
    FillLists(widgets);

    const Finder finder(widgets);
    SetPictures(finder);
    SetFocusOrder(finder);
    Controls controls = Collect(frmMain, finder);
    controls.lblStatus = AddStatusLine(frmMain);
    return controls;
}

// Works on the frame, title bar included, and move() places that same outer corner. A frame of 800
// by 600 on an available area of 1920 by 1040 at the origin goes to (560, 220). Before the first
// show the frame's borders are not yet known, so the result may be off by part of them.
void CentreOnScreen(QWidget& frmMain)
{
    const QScreen* screen = frmMain.screen();
    if (!screen)
        return;
    QRect frame = frmMain.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    frmMain.move(frame.topLeft());
}
