#pragma once
#include <span>

#include <QStringList>

// The main window as data: one row per control, in twips, relative to the
// row's container. The builder in layout.cpp turns the rows into widgets.
namespace layout {

enum class Kind {
    Frame,     // captioned group frame (QGroupBox)
    Label,     // static text (QLabel)
    TextBox,   // single-line entry (QLineEdit)
    TextArea,  // multi-line, wrapping entry without scroll bars (QPlainTextEdit)
    List,      // drop-down list with an editable field (QComboBox)
    Button,    // push button (QPushButton)
    Panel,     // flat, borderless, focusable panel (QFrame)
    Image,     // stretched picture with a tooltip (QLabel)
    Line,      // one-pixel line; left/top/width/height hold x1, y1, x2, y2
};

enum Flag : unsigned {
    Hidden = 1u << 0,
    Centred = 1u << 1,
    RedText = 1u << 2,
    Transparent = 1u << 3,  // label without its own background
    UnitFont = 1u << 4,     // the titling face of the "PPM" unit label
};

struct ControlRow {
    const char* name;
    Kind kind;
    const char* container;  // nullptr: the window's client area
    const char* text;       // caption, text or frame title (UTF-8)
    int left;
    int top;
    int width;
    int height;
    unsigned flags;
};

// Every control, containers before their contents.
std::span<const ControlRow> ControlRows();

struct ListRow {
    const char* name;
    QStringList (*entries)();
};

// The entries of the five lists, in their order.
std::span<const ListRow> ListRows();

// The Tab order, hidden controls included (Qt skips them by itself).
std::span<const char* const> FocusOrder();

// Back to front: the last of these lies in front when the window opens.
std::span<const char* const> IndicatorStacking();

// Window metrics in twips.
inline constexpr int kClientWidth = 9105;
inline constexpr int kClientHeight = 6810;

}  // namespace layout
