/*
 * Describes the main window as constant tables: the controls with their geometry, the entries of
 * the drop-down lists, the Tab order and the stacking of the indicator pictures. The functions at
 * the end hand these tables out as read-only spans. The tables refer to one another by name: a
 * container, a list row, a Tab entry and a stacking entry each repeat a name from kRows, and the
 * compiler checks none of these links, so a renamed control has to be renamed in every table. Row
 * order matters as well, since containers come before their contents and a later control lies in
 * front of an earlier one.
 */
#include "ui/layout_table.h"

#include <QStringList>
#include <array>

namespace layout {
namespace {

constexpr unsigned kNone = 0;
// Has no Transparent bit, so a hint keeps its own background. The red "PPM" label needs the
// opposite and spells out its own flags.
constexpr unsigned kHint = RedText;         // range hints: red text on grey
constexpr unsigned kRowName = Transparent;  // value row names: black on transparent
// The hidden variants add only the Hidden bit, so a hidden row keeps the colours and place it has
// when shown: kHiddenHint is 4 | 1 = 5 and kHiddenName is 8 | 1 = 9.
constexpr unsigned kHiddenHint = RedText | Hidden;
constexpr unsigned kHiddenName = Transparent | Hidden;

// Value rows in Frame3 share one geometry per column; see kRow* below.
constexpr int kNameLeft = 240, kNameWidth = 1395, kNameHeight = 300;
// The columns leave narrow gaps: names end at 240 + 1395 = 1635 and values start at 1680; values
// end at 2680 and buttons start at 2760; buttons end at 3615 and hints start at 3720. A column
// widened past the next start overlaps it in every row that has both.
constexpr int kValueLeft = 1680, kValueWidth = 1000, kValueHeight = 270;
// The first value row has no button. Its unit label starts at the same 2760, but as a literal, so
// moving this column leaves that label where it is.
constexpr int kSetLeft = 2760, kSetWidth = 855, kSetHeight = 275;
// There is no shared width here because the hints differ, from 1935 to 2295 twips. The hint of the
// hidden row at top 720 also has its own left, 4080.
constexpr int kHintLeft = 3720, kHintHeight = 255;

// The array takes its length from the rows, so adding one needs no count changed. In Frame3,
// txtValue(n) stands at top 360 + 360 * n, for example 360 + 360 * 5 = 2160 for txtValue(5), and
// cmdSet(n) stands beside txtValue(n + 2). The label indices follow no such order: lblDanWei(12)
// names the row of txtValue(5). Line rows hold end points instead of a size: Line2 runs level from
// (120, 3480) to (6120, 3480), while Line1(0) slants from (1200, 5040) to (1080, 5280), between
// the two counters.
constexpr auto kRows = std::to_array<ControlRow>({
    // The four frames, on the client area.
    {"Frame5", Kind::Frame, nullptr, "串口设置", 120, 120, 2415, 6615, kNone},
    {"Frame10", Kind::Frame, nullptr, "MODBUS设置", 2640, 120, 6375, 735, kNone},
    {"Frame12", Kind::Frame, nullptr, "设备地址修改操作", 2640, 960, 6375, 1095, kNone},
    {"Frame3", Kind::Frame, nullptr, "数据及参数查询", 2640, 2280, 6375, 4455, kNone},

    // Frame10: the register read request.
    {"Label8(0)", Kind::Label, "Frame10", "设备地址", 120, 360, 855, 255, kNone},
    {"txtStationID", Kind::TextBox, "Frame10", "2", 840, 360, 495, 270, Centred},
    {"Label8(3)", Kind::Label, "Frame10", "功 能 码", 1560, 360, 855, 255, kNone},
    {"txtFunID", Kind::TextBox, "Frame10", "3", 2280, 360, 495, 270, Centred},
    {"Label8(1)", Kind::Label, "Frame10", "超始地址", 2880, 360, 855, 255, kNone},
    {"txtStartID", Kind::TextBox, "Frame10", "0", 3600, 360, 495, 270, Centred},
    {"Label8(2)", Kind::Label, "Frame10", "数据长度", 4320, 360, 735, 255, kNone},
    {"txtDataLength", Kind::TextBox, "Frame10", "8", 5040, 360, 495, 270, Centred},

    // Frame12: the address change; the present address box sits in the
    // caption's gap, so it comes after the label to lie in front of it.
    {"Label2(7)", Kind::Label, "Frame12", "将地址       改为", 240, 360, 1575, 255, kNone},
    {"txtSetID(0)", Kind::TextBox, "Frame12", "1", 840, 360, 435, 270, kNone},
    {"txtSetID(1)", Kind::TextBox, "Frame12", "1", 1920, 360, 555, 270, kNone},
    {"cmdChangeID", Kind::Button, "Frame12", "执行", 2880, 360, 1215, 375, kNone},
    {"cmdReadAdd", Kind::Button, "Frame12", "读地址", 4560, 360, 1215, 375, kNone},
    {"Label2(13)", Kind::Label, "Frame12", "地址值范围为：1-250", 240, 720, 1815, 255, kHint},

    // Frame3: eight value rows, three of them hidden.
    {"lblDanWei(2)", Kind::Label, "Frame3", "CO2含量", kNameLeft, 360, kNameWidth, kNameHeight, kRowName},
    {"txtValue(0)", Kind::TextBox, "Frame3", "0", kValueLeft, 360, kValueWidth, kValueHeight, Centred},
    {"lblDanWei(0)", Kind::Label, "Frame3", "PPM", 2760, 360, 615, 255, RedText | Transparent | UnitFont},

    {"lblDanWei(1)", Kind::Label, "Frame3", "当前DA输出值", kNameLeft, 720, kNameWidth, kNameHeight, kHiddenName},
    {"txtValue(1)", Kind::TextBox, "Frame3", "0", kValueLeft, 720, kValueWidth, kValueHeight, Centred | Hidden},
    {"Label2(5)", Kind::Label, "Frame3", "值范围为：0-20000", 4080, 720, 1935, kHintHeight, kHiddenHint},

    {"lblDanWei(6)", Kind::Label, "Frame3", "量程缩放系数", kNameLeft, 1080, kNameWidth, kNameHeight, kRowName},
    {"txtValue(2)", Kind::TextBox, "Frame3", "0", kValueLeft, 1080, kValueWidth, kValueHeight, Centred},
    {"cmdSet(0)", Kind::Button, "Frame3", "设置", kSetLeft, 1080, kSetWidth, kSetHeight, kNone},
    {"Label2(4)", Kind::Label, "Frame3", "值范围为：0.20.00-4.00", kHintLeft, 1080, 2175, kHintHeight, kHint},

    {"lblDanWei(5)", Kind::Label, "Frame3", "偏移校准值", kNameLeft, 1440, kNameWidth, kNameHeight, kRowName},
    {"txtValue(3)", Kind::TextBox, "Frame3", "0", kValueLeft, 1440, kValueWidth, kValueHeight, Centred},
    {"cmdSet(1)", Kind::Button, "Frame3", "设置", kSetLeft, 1440, kSetWidth, kSetHeight, kNone},
    {"Label2(1)", Kind::Label, "Frame3", "值范围为：-1000-1000", kHintLeft, 1440, 2175, kHintHeight, kHint},

    {"lblDanWei(7)", Kind::Label, "Frame3", "量程最大值", kNameLeft, 1800, kNameWidth, kNameHeight, kRowName},
    {"txtValue(4)", Kind::TextBox, "Frame3", "0", kValueLeft, 1800, kValueWidth, kValueHeight, Centred},
    {"cmdSet(2)", Kind::Button, "Frame3", "设置", kSetLeft, 1800, kSetWidth, kSetHeight, kNone},
    {"Label2(3)", Kind::Label, "Frame3", "值范围为：0-5000", kHintLeft, 1800, 2175, kHintHeight, kHint},

    {"lblDanWei(12)", Kind::Label, "Frame3", "报警上限值", kNameLeft, 2160, kNameWidth, kNameHeight, kRowName},
    {"txtValue(5)", Kind::TextBox, "Frame3", "0", kValueLeft, 2160, kValueWidth, kValueHeight, Centred},
    {"cmdSet(3)", Kind::Button, "Frame3", "设置", kSetLeft, 2160, kSetWidth, kSetHeight, kNone},
    {"Label2(2)", Kind::Label, "Frame3", "范围为：1-5000,默认1000", kHintLeft, 2160, 2295, kHintHeight, kHint},

    {"lblDanWei(9)", Kind::Label, "Frame3", "DA输出最大值", kNameLeft, 2520, kNameWidth, kNameHeight, kHiddenName},
    {"txtValue(6)", Kind::TextBox, "Frame3", "0", kValueLeft, 2520, kValueWidth, kValueHeight, Centred | Hidden},
    {"cmdSet(4)", Kind::Button, "Frame3", "设置", kSetLeft, 2520, kSetWidth, kSetHeight, Hidden},
    {"Label2(6)", Kind::Label, "Frame3", "值范围为：4000-4095", kHintLeft, 2520, 2175, kHintHeight, kHiddenHint},

    {"lblDanWei(11)", Kind::Label, "Frame3", "DA输出最小值", kNameLeft, 2880, kNameWidth, kNameHeight, kHiddenName},
    {"txtValue(7)", Kind::TextBox, "Frame3", "0", kValueLeft, 2880, kValueWidth, kValueHeight, Centred | Hidden},
    {"cmdSet(5)", Kind::Button, "Frame3", "设置", kSetLeft, 2880, kSetWidth, kSetHeight, Hidden},
    {"Label2(0)", Kind::Label, "Frame3", "值范围为：750-9000", kHintLeft, 2880, 2055, kHintHeight, kHiddenHint},

    // Frame3: below the rows.
    {"Line2", Kind::Line, "Frame3", "", 120, 3480, 6120, 3480, kNone},
    {"Label8(4)", Kind::Label, "Frame3", "定时时长(ms)", 240, 3840, 1215, 255, kNone},
    {"txtTimerSet", Kind::TextBox, "Frame3", "1000", 1560, 3840, 615, 270, kNone},
    {"comDoOnce", Kind::Button, "Frame3", "单次", 2880, 3720, 975, 375, kNone},
    {"cmdOneM", Kind::Button, "Frame3", "循环", 4020, 3720, 975, 375, kNone},
    {"cmdStopOnce", Kind::Button, "Frame3", "停止", 5160, 3720, 855, 375, kNone},

    // Frame5: serial settings and traffic.
    {"Label3", Kind::Label, "Frame5", "串口号", 360, 240, 1092, 252, kNone},
    {"Combo1", Kind::List, "Frame5", "COM4", 1080, 240, 855, 300, kNone},
    {"Label5(2)", Kind::Label, "Frame5", "波特率", 360, 600, 612, 252, kNone},
    {"Combo2", Kind::List, "Frame5", "9600", 1080, 600, 855, 300, kNone},
    {"Label5(0)", Kind::Label, "Frame5", "校验位", 360, 960, 612, 252, kNone},
    {"Combo3", Kind::List, "Frame5", "无校验", 1080, 960, 855, 300, kNone},
    {"Label5(1)", Kind::Label, "Frame5", "数据位", 360, 1320, 612, 252, kNone},
    {"Combo4", Kind::List, "Frame5", "8", 1080, 1320, 855, 300, kNone},
    {"Label5(3)", Kind::Label, "Frame5", "停止位", 360, 1680, 612, 252, kNone},
    {"Combo5", Kind::List, "Frame5", "1", 1080, 1680, 855, 300, kNone},
    {"cmdCom", Kind::Button, "Frame5", "打开串口", 1200, 2040, 975, 375, kNone},
    {"Picture2", Kind::Panel, "Frame5", "", 120, 2160, 900, 255, kNone},
    {"imgConnected", Kind::Image, "Picture2", "", 360, 0, 240, 240, kNone},
    {"ImgYellow", Kind::Image, "Picture2", "", 360, 0, 240, 240, kNone},
    {"imgNotConnected", Kind::Image, "Picture2", "", 360, 0, 225, 240, kNone},
    {"Label7", Kind::Label, "Frame5", "串口发送数据", 120, 2640, 1332, 252, kNone},
    {"txtCommand", Kind::TextArea, "Frame5", "", 120, 2880, 2175, 555, kNone},
    {"Label1(0)", Kind::Label, "Frame5", "串口接收数据", 120, 3600, 1332, 252, kNone},
    {"txtState", Kind::TextArea, "Frame5", "", 120, 3840, 2175, 735, kNone},
    {"Label1(1)", Kind::Label, "Frame5", "成功接收/循环 计数", 120, 4680, 1935, 255, kNone},
    {"lblErrCounter", Kind::Label, "Frame5", "0", 120, 5040, 975, 255, Centred},
    {"lblCounter", Kind::Label, "Frame5", "0", 1320, 5040, 975, 255, Centred},
    {"Line1(0)", Kind::Line, "Frame5", "", 1200, 5040, 1080, 5280, kNone},
    {"Label1(2)", Kind::Label, "Frame5", "适用产品型号", 120, 5400, 1935, 255, kHint},
    {"Label1(3)", Kind::Label, "Frame5", "RT3310C", 120, 5640, 1215, 255, kNone},
    {"Label1(4)", Kind::Label, "Frame5", "RV3310C", 120, 5880, 1215, 255, kNone},
    {"Label1(5)", Kind::Label, "Frame5", "", 120, 6120, 1215, 255, kNone},
});

// Built by counting, without asking the system which ports exist, so an entry here does not mean
// that the port is present.
QStringList PortEntries()
{
    QStringList entries;
    // Both ends are included, which gives 25 entries; COM4, the text of the Combo1 row, lands at
    // index 3.
    for (int n = 1; n <= 25; ++n)
        entries << QStringLiteral("COM%1").arg(n);
    return entries;
}
// The first entry equals the text of the Combo2 row.
QStringList BaudEntries() { return {QStringLiteral("9600"), QStringLiteral("19200")}; }
// This list and the two below have a single entry each, equal to the text of their row in kRows;
// change both together or they disagree.
QStringList ParityEntries() { return {QStringLiteral("无校验")}; }
QStringList DataBitsEntries() { return {QStringLiteral("8")}; }
QStringList StopBitsEntries() { return {QStringLiteral("1")}; }

// Stores functions rather than finished lists: a QStringList allocates memory and cannot live in a
// constexpr table, while a function pointer can. Each call builds a new list.
constexpr auto kLists = std::to_array<ListRow>({
    {"Combo1", PortEntries},
    {"Combo2", BaudEntries},
    {"Combo3", ParityEntries},
    {"Combo4", DataBitsEntries},
    {"Combo5", StopBitsEntries},
});

// Names the 35 controls that take part in the Tab order; frames, labels, lines and pictures are
// left out. The order is independent of kRows and partly runs against it: cmdSet goes from 5 down
// to 0, then txtValue from 7 down to 0. A control added to kRows does not appear here by itself.
constexpr auto kFocusOrder = std::to_array<const char*>({
    "txtFunID",    "txtDataLength", "txtStartID",  "txtStationID", "cmdReadAdd",  "txtSetID(0)", "txtSetID(1)",
    "cmdChangeID", "Combo5",        "Combo4",      "Combo3",       "txtState",    "txtCommand",  "Picture2",
    "Combo2",      "cmdCom",        "Combo1",      "cmdSet(5)",    "cmdSet(4)",   "cmdSet(3)",   "cmdSet(2)",
    "cmdSet(1)",   "cmdSet(0)",     "txtValue(7)", "txtValue(6)",  "txtValue(5)", "txtValue(4)", "txtValue(3)",
    "txtValue(2)", "txtValue(1)",   "txtValue(0)", "txtTimerSet",  "comDoOnce",   "cmdOneM",     "cmdStopOnce",
});

// The three pictures share the corner (360, 0) of Picture2 and cover one another almost wholly, so
// this order decides which one is seen when several are visible. It is the reverse of their order
// in kRows, which alone would put imgNotConnected in front.
constexpr auto kStacking = std::to_array<const char*>({"imgNotConnected", "ImgYellow", "imgConnected"});

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run and the
// caller frees nothing. The same holds for the three functions below.
std::span<const ControlRow> ControlRows() { return kRows; }
std::span<const ListRow> ListRows() { return kLists; }
std::span<const char* const> FocusOrder() { return kFocusOrder; }
std::span<const char* const> IndicatorStacking() { return kStacking; }

}  // namespace layout
