// The real message boxes: text, icon, title and the one button, whose caption
// comes from Qt's own Chinese translation.
#include "ui/dialog_boxes.h"
#include "ui/translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Puts up a real modal message box for each data row and compares what it displays with the
// expected text, title, icon and caption. boxes() hands control to Show(), which waits for the
// button; a timer queued beforehand looks at the box from inside that wait and clicks, so that
// Show() can return. initTestCase() has to install the translation first, since the caption 确定
// depends on it.
class TestMessageBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(InstallQtChinese(*QCoreApplication::instance())); }

    void boxes_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<int>("shownIcon");
        // An empty title comes out as ApplicationTitle(); the next row's own title stays
        // unchanged.
        QTest::newRow("entry message") << int(MessageBoxes::Icon::None) << QString() << ApplicationTitle()
                                       << int(QMessageBox::NoIcon);
        QTest::newRow("port held") << int(MessageBoxes::Icon::Exclamation) << QStringLiteral("出错提示")
                                   << QStringLiteral("出错提示") << int(QMessageBox::Warning);
    }
    void boxes()
    {
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        QFETCH(int, shownIcon);
        QWidget window;
        window.show();
        DialogBoxes boxes(&window);
        QStringList seen;
        // Looks at the box while it waits for its button, then presses it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no modal box, seen stays empty and the comparison below fails.
            if (!box)
                return;
            const QList<QAbstractButton*> buttons = box->buttons();
            seen << box->text() << box->windowTitle() << QString::number(box->icon());
            // Takes every caption, so a second button would lengthen the list and fail the
            // comparison.
            for (QAbstractButton* b : buttons)
                seen << b->text();
            QTest::mouseClick(buttons.value(0), Qt::LeftButton);
        });
        boxes.Show(QStringLiteral("请选择端口"), static_cast<MessageBoxes::Icon>(icon), title);
        QCOMPARE(seen, (QStringList{QStringLiteral("请选择端口"), shownTitle, QString::number(shownIcon),
                                    QStringLiteral("确定")}));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_message_boxes.moc"
