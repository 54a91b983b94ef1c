#pragma once
#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The controls that the operations read and write, named as in the window's
// layout. It holds no behaviour; the window builds it from its layout tables.
// Purely static frames and labels are not here: find them by objectName.
struct Controls {
    QWidget* frmMain = nullptr;

    // Register read request (Frame10)
    QLineEdit* txtStationID = nullptr;
    QLineEdit* txtFunID = nullptr;
    QLineEdit* txtStartID = nullptr;
    QLineEdit* txtDataLength = nullptr;

    // Device address (Frame12)
    std::array<QLineEdit*, 2> txtSetID{};  // present address, new address
    QPushButton* cmdChangeID = nullptr;
    QPushButton* cmdReadAdd = nullptr;

    // Values, parameters and polling (Frame3)
    std::array<QLineEdit*, 8> txtValue{};
    std::array<QPushButton*, 6> cmdSet{};  // cmdSet[k] writes txtValue[k + 2]
    QLineEdit* txtTimerSet = nullptr;
    QPushButton* comDoOnce = nullptr;
    QPushButton* cmdOneM = nullptr;
    QPushButton* cmdStopOnce = nullptr;

    // Serial settings and traffic (Frame5)
    QComboBox* Combo1 = nullptr;  // port list
    QComboBox* Combo2 = nullptr;  // baud list
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QComboBox* Combo5 = nullptr;
    QPushButton* cmdCom = nullptr;
    QFrame* Picture2 = nullptr;  // holds the link indicator
    QLabel* imgConnected = nullptr;
    QLabel* ImgYellow = nullptr;
    QLabel* imgNotConnected = nullptr;
    QPlainTextEdit* txtCommand = nullptr;
    QPlainTextEdit* txtState = nullptr;
    QLabel* lblErrCounter = nullptr;
    QLabel* lblCounter = nullptr;

    // Under the layout: the status line, the verdict of the latest reply or
    // port event in words.
    QLabel* lblStatus = nullptr;
};
