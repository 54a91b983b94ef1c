// The commissioning record: the file (one header however often it is opened,
// rows as outcomes are known), when a request's row is written (its first
// judgement, or no-reply once the next request goes or the record ends), and
// the record of the real window's traffic against co2sim with faults; rows
// the file does not take (a full file system, the file removed), a file that
// ends inside a row, and a second writer.
#include "framing/frames.h"
#include "operations/commissioning_record.h"
#include "operations/traffic_record.h"
#include "record_csv.h"
#include "support/full_disk.h"
#include "support/pty.h"
#include "support/window_fixture.h"
#include "ui/record_losses.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using framing::Judgement;
using framing::RequestKind;
using framing::Verdict;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

const SentRequest kRead{RequestKind::RegisterRead, framing::RegisterReadFrame(1, 3, 0, 8)};
const SentRequest kWrite{RequestKind::ParameterWrite, framing::ParameterWriteFrame(0, 10000)};
const QByteArray kReadReply = Hex("01 03 10 01 90 00 00 27 10 FF 9C 07 D0 03 E8 00 00 00 00 A9 EB");
const QString kPort = S("/dev/ttyUSB0");
const QStringList kSoundValues = {S("400"), S("0"), S("1.0000"), S("-100"), S("2000"), S("1000"), S("0"), S("0")};
const QStringList kNoValues(8);

QDateTime At(int second) { return QDateTime(QDate(2026, 12, 31), QTime(10, 15, second, 5), QTimeZone(0)); }

QString TimeText(int second) { return QStringLiteral("2026-12-31T10:15:%1.005+00:00").arg(second, 2, 10, QChar(u'0')); }

std::unique_ptr<CommissioningRecord> OpenRecord(const QString& path)
{
    QString error;
    auto record = CommissioningRecord::Open(path, error);
    if (!record)
        qWarning("%s", qPrintable(error));
    return record;
}

QStringList Values(const QStringList& row) { return row.mid(kFirstValue); }

// One sound read at time `second`.
void WriteRead(CommissioningRecord& record, int second)
{
    record.Sent(kPort, kRead, At(second));
    record.Judged(kRead, kReadReply, {Verdict::Sound}, framing::DecodeRegisters(kReadReply, u"0"));
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a record stops taking rows.
enum class Loss { Removed, DiskFull };

// What a test puts at the record's path first.
enum class Made { Nothing, Fifo, LinkToFifo, Socket };

bool Make(Made made, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (made) {
    case Made::Nothing: return true;
    case Made::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case Made::LinkToFifo: {
        const QByteArray fifo = name + ".fifo";
        return ::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), name.constData()) == 0;
    }
    case Made::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);  // the socket file stays
        return bound;
    }
    }
    return false;
}

// The window's commands as the fault run uses them, each from the same boxes.
enum class Command { Read, Write, AddressRead, AddressChange };

QPushButton* Prepare(const Controls& ui, Command command)
{
    ui.txtStationID->setText(S("1"));
    ui.txtFunID->setText(S("3"));
    ui.txtStartID->setText(S("0"));
    ui.txtDataLength->setText(S("8"));
    ui.txtSetID[0]->setText(S("1"));
    ui.txtSetID[1]->setText(S("1"));
    ui.txtValue[2]->setText(S("1.5"));
    switch (command) {
    case Command::Read: return ui.comDoOnce;
    case Command::Write: return ui.cmdSet[0];
    case Command::AddressRead: return ui.cmdReadAdd;
    case Command::AddressChange: return ui.cmdChangeID;
    }
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Loss)
Q_DECLARE_METATYPE(Made)

class TestCommissioningRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the file held, the header is there once, then every row in order.
    void headerOnlyWhenNewOrEmpty_data()
    {
        QTest::addColumn<QByteArray>("before");  // "-" for no file
        QTest::addColumn<int>("openings");
        QTest::addColumn<int>("rowsBefore");
        QTest::newRow("new file") << QByteArray("-") << 1 << 0;
        QTest::newRow("empty file") << QByteArray() << 1 << 0;
        QTest::newRow("opened three times") << QByteArray("-") << 3 << 0;
        QTest::newRow("a record from before")
            << (RecordHeader() + S("2026-01-01T00:00:00.000+00:00,COM1,read,,,no-reply,,,,,,,,\r\n")).toUtf8() << 2
            << 1;
    }
    void headerOnlyWhenNewOrEmpty()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, openings);
        QFETCH(int, rowsBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        if (before != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        for (int i = 0; i < openings; ++i) {
            auto record = OpenRecord(path);
            QVERIFY(record);
            record->Sent(kPort, kRead, At(i));
            record->Judged(kRead, kReadReply, {Verdict::Sound}, framing::DecodeRegisters(kReadReply, u"0"));
        }
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.value(0), kRecordColumns);
        QCOMPARE(csv.rows.size(), 1 + rowsBefore + openings);
        for (int i = 0; i < openings; ++i) {
            const QStringList& row = csv.rows[1 + rowsBefore + i];
            QCOMPARE(row.value(kTimeColumn), TimeText(i));
            QCOMPARE(row.value(kOutcomeColumn), S("ok"));
            QCOMPARE(Values(row), kSoundValues);
        }
    }

    // A request nobody answered is written as no-reply, at its own time, by
    // whichever comes first: the next request or the end of the record.
    void unansweredIsNoReply_data()
    {
        QTest::addColumn<QString>("closedBy");
        QTest::newRow("next request") << S("next");
        QTest::newRow("Finish") << S("finish");
        QTest::newRow("destructor") << S("destructor");
    }
    void unansweredIsNoReply()
    {
        QFETCH(QString, closedBy);
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        auto record = OpenRecord(path);
        QVERIFY(record);
        record->Sent(kPort, kWrite, At(1));
        QCOMPARE(ReadRecordCsv(path).rows.size(), 1);  // nothing known yet
        if (closedBy == u"next")
            record->Sent(kPort, kRead, At(2));
        else if (closedBy == u"finish")
            record->Finish();
        else
            record.reset();
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), 2);
        const QStringList row = csv.rows[1];
        QCOMPARE(row.mid(0, kFirstValue),
                 (QStringList{TimeText(1), kPort, S("write"), S("FA 06 0A 00 27 10 85 A5"), QString(), S("no-reply")}));
        QCOMPARE(Values(row), kNoValues);
        // The request that closed it is the one waiting now, and only once.
        if (record) {
            record->Finish();
            record->Finish();
            record.reset();
            QCOMPARE(ReadRecordCsv(path).rows.size(), closedBy == u"next" ? 3 : 2);
        }
    }

    // Later bytes judged against a request already written, or a judgement of
    // another request than the one waiting, write nothing.
    void firstJudgementWins()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        auto record = OpenRecord(path);
        QVERIFY(record);
        record->Sent(kPort, kRead, At(1));
        record->Judged(kWrite, Hex("FA 06"), {Verdict::CutShort}, {});
        record->Judged(kRead, kReadReply, {Verdict::Sound}, framing::DecodeRegisters(kReadReply, u"0"));
        record->Judged(kRead, Hex("00 00"), {Verdict::Noise}, {});
        record.reset();
        const RecordCsv csv = ReadRecordCsv(path);
        QCOMPARE(csv.rows.size(), 2);
        QCOMPARE(csv.rows[1].value(kOutcomeColumn), S("ok"));
        QCOMPARE(csv.rows[1].value(kReplyColumn), HexBytes(kReadReply));
    }

    // Only a regular file or a character device is a record: anything else
    // is refused at once, named; a FIFO with no reader does not hold the open.
    void unopenable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Made>("made");
        QTest::addColumn<QString>("error");  // %1: the file
        QTest::newRow("missing folder") << S("no-such-folder/record.csv") << Made::Nothing
                                        << S("cannot open the record %1: No such file or directory");
        QTest::newRow("a folder") << S(".") << Made::Nothing
                                  << S("cannot open the record %1: a folder, not a regular file or a device");
        QTest::newRow("a FIFO") << S("record.fifo") << Made::Fifo
                                << S("cannot open the record %1: a FIFO, not a regular file or a device");
        QTest::newRow("a link to a FIFO") << S("record.csv") << Made::LinkToFifo
                                          << S("cannot open the record %1: a FIFO, not a regular file or a device");
        QTest::newRow("a socket") << S("record.socket") << Made::Socket
                                  << S("cannot open the record %1: a socket, not a regular file or a device");
        // No room for the header: nothing to record into, said at once.
        QTest::newRow("/dev/full") << S("/dev/full") << Made::Nothing
                                   << S("cannot write to the record %1: No space left on device");
    }
    void unopenable()
    {
        QFETCH(QString, path);
        QFETCH(Made, made);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString full = QDir(dir.path()).filePath(path);
        QVERIFY(Make(made, full));
        QString problem;
        QVERIFY(!CommissioningRecord::Open(full, problem));
        QCOMPARE(problem, error.arg(full));
        QString& error2 = problem;
        WindowFixture f;
        error2.clear();
        QVERIFY(!TrafficRecord::Open(full, f.window().traffic(), f.comm(), error2));
        QCOMPARE(error2, error.arg(full));
    }

    // Rows the file does not take are counted and told once, with the file
    // and the system's reason; none is half-written; once there is room
    // again, the next rows go in whole.
    void lostRowsAreToldOnce_data()
    {
        QTest::addColumn<Loss>("loss");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file removed") << Loss::Removed << S("the file has been removed");
        QTest::newRow("file system full") << Loss::DiskFull << S("No space left on device");
    }
    void lostRowsAreToldOnce()
    {
        QFETCH(Loss, loss);
        QFETCH(QString, reason);
        std::unique_ptr<FullDisk> disk;
        QTemporaryDir dir;
        QString path = dir.filePath(S("record.csv"));
        if (loss == Loss::DiskFull) {
            disk = std::make_unique<FullDisk>();
            if (!disk->isValid())
                QSKIP(qPrintable(disk->errorText()));
            path = disk->filePath(S("record.csv"));
        }
        auto record = OpenRecord(path);
        QVERIFY(record);
        QStringList told;
        record->OnFirstLoss([&told](const QString& why) { told << why; });
        WriteRead(*record, 1);
        WriteRead(*record, 2);
        if (loss == Loss::Removed)
            QVERIFY(QFile::remove(path));
        else
            QVERIFY(disk->Fill());
        // A full file system may still have room in the record's last page.
        int second = 3;
        while (record->Lost() == 0 && second < 59)
            WriteRead(*record, second++);
        QCOMPARE(record->Lost(), 1);
        for (int i = 0; i < 4; ++i)
            WriteRead(*record, second++);
        QCOMPARE(record->Lost(), 5);
        QCOMPARE(told, QStringList{reason});
        QCOMPARE(record->LossLine(told.value(0)), S("cannot write to the record %1: %2").arg(path, reason));
        if (loss == Loss::Removed)
            return;
        // Every row in the file is whole: the one the system took in part was cut off again.
        RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        const int kept = int(csv.rows.size());
        QCOMPARE(kept, second - 5);  // the header and every row but the five lost
        disk->Free();
        WriteRead(*record, second);
        QCOMPARE(record->Lost(), 5);
        QCOMPARE(told.size(), 1);
        csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), kept + 1);
        QCOMPARE(csv.rows.last().value(kTimeColumn), TimeText(second));
        for (const QStringList& row : csv.rows)
            QCOMPARE(row.size(), kRecordColumns.size());
    }

    // The system takes the first bytes of a row and then has no more room:
    // those bytes are cut off again, whatever the room was.
    void partRowIsCutOff_data()
    {
        QTest::addColumn<int>("rows");  // rows written before, to leave the end of a page at every offset
        for (int rows = 0; rows < 5; ++rows)
            QTest::addRow("after %d rows", rows) << rows;
    }
    void partRowIsCutOff()
    {
        QFETCH(int, rows);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.errorText()));
        const QString path = disk.filePath(S("record.csv"));
        auto record = OpenRecord(path);
        QVERIFY(record);
        for (int i = 0; i < rows; ++i)
            WriteRead(*record, i);
        // The record's last page has room left; the rows fill it and stop within one.
        QVERIFY(disk.Fill());
        int written = rows;
        while (record->Lost() == 0 && written < 100)
            WriteRead(*record, written++ % 60);
        QCOMPARE(record->Lost(), 1);
        const QByteArray bytes = Contents(path);
        QVERIFY(bytes.endsWith("\r\n"));
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), written);  // the header and every row but the lost one
        for (const QStringList& row : csv.rows)
            QCOMPARE(row.size(), kRecordColumns.size());
    }

    // A file that ends inside a row (a program killed mid-way, an edit by
    // hand) gets a line break before the next row: that row stays whole.
    void appendsAfterACutRow_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("lineBreak");  // what goes before the first new row
        const QByteArray header = RecordHeader().toUtf8();
        QTest::newRow("cut mid-row") << header + "2026-01-01T00:00:00.000+00:00,/dev/ttyUSB0,re" << QByteArray("\r\n");
        QTest::newRow("header without its line end") << header.chopped(2) << QByteArray("\r\n");
        QTest::newRow("only the CR of its line end") << header.chopped(1) << QByteArray("\r\n");
        QTest::newRow("ends in a bare LF: a line end") << header.chopped(2) + "\n" << QByteArray();
        QTest::newRow("whole rows") << header << QByteArray();
    }
    void appendsAfterACutRow()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, lineBreak);
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        auto record = OpenRecord(path);
        QVERIFY(record);
        WriteRead(*record, 1);
        WriteRead(*record, 2);
        record.reset();
        const auto row = [](int second) {
            return RecordLine({At(second), kPort, kRead.kind, kRead.frame, kReadReply, {Verdict::Sound},
                               framing::DecodeRegisters(kReadReply, u"0")})
                .toUtf8();
        };
        QCOMPARE(Contents(path), before + lineBreak + row(1) + row(2));
    }

    // A device is a record too, and is not locked: two records on /dev/null
    // at once lose nothing.
    void deviceIsARecord()
    {
        auto first = OpenRecord(S("/dev/null"));
        auto second = OpenRecord(S("/dev/null"));
        QVERIFY(first && second);
        WriteRead(*first, 1);
        WriteRead(*second, 2);
        QCOMPARE(first->Lost() + second->Lost(), 0);
    }

    // A device that stops taking rows (a terminal nobody reads) never holds
    // the program: the row it would wait for is lost, told once with the
    // system's reason, and the rows after it are counted.
    void stalledDeviceLosesRows()
    {
        Pty terminal;
        QVERIFY(terminal.isOpen());
        auto record = OpenRecord(terminal.slavePath());
        QVERIFY(record);
        QStringList told;
        record->OnFirstLoss([&told](const QString& why) { told << why; });
        int second = 0;
        while (record->Lost() == 0 && second < 100000)
            WriteRead(*record, second++ % 60);
        QCOMPARE(record->Lost(), 1);
        QVERIFY2(second > 1, qPrintable(QString::number(second)));  // it took rows until its buffer was full
        qInfo("the terminal took %d rows before the first loss", second - 1);
        WriteRead(*record, 1);
        QCOMPARE(record->Lost(), 2);
        QCOMPARE(told, QStringList{S("Resource temporarily unavailable")});
    }

    // One record, one writer: a second one is refused while the first holds
    // it, with one line that says so, and gets it once the first is done.
    // The header is written once, by the first.
    void secondWriterIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(S("record.csv"));
        auto first = OpenRecord(path);
        QVERIFY(first);
        QString error;
        QVERIFY(!CommissioningRecord::Open(path, error));
        QCOMPARE(error, S("the record %1 is in use by another program").arg(path));
        WriteRead(*first, 1);
        first.reset();
        auto second = OpenRecord(path);
        QVERIFY(second);
        WriteRead(*second, 2);
        second.reset();
        const RecordCsv csv = ReadRecordCsv(path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.size(), 3);
        QCOMPARE(csv.rows.value(0), kRecordColumns);
        QCOMPARE(csv.rows.value(2).value(kTimeColumn), TimeText(2));
    }

    // The window's record loses a row: one line on stderr and one warning box
    // with the file and the reason, however many rows follow; the reads go on.
    void windowTellsTheFirstLossOnce()
    {
        WindowFixture f;
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        TellRecordLosses(*rec.record, f.boxes(), f.window());
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        QSignalSpy lost(rec.record.get(), &TrafficRecord::FirstLoss);
        f.click(Prepare(f.ui(), Command::Read));
        QTRY_COMPARE(judged.size(), 1);
        QVERIFY(QFile::remove(rec.path));
        for (int n = 2; n <= 4; ++n) {
            f.click(Prepare(f.ui(), Command::Read));
            QTRY_COMPARE(judged.size(), n);
        }
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost[0].value(0).toString(), rec.path);
        QCOMPARE(lost[0].value(1).toString(), S("the file has been removed"));
        QCOMPARE(lost[0].value(2).toString(), S("cannot write to the record %1: the file has been removed").arg(rec.path));
        QTRY_COMPARE(f.boxes().boxes.size(), 1);
        QCOMPARE(f.boxes().boxes[0].text, S("无法写入记录文件：%1\nthe file has been removed").arg(rec.path));
        QCOMPARE(f.boxes().boxes[0].icon, MessageBoxes::Icon::Exclamation);
        QCOMPARE(f.sim().received().size(), 4);
        QTest::qWait(50);
        QCOMPARE(f.boxes().boxes.size(), 1);
    }

    // The row names the device the port was opened on, even when its number
    // names another one by the time the request goes.
    void windowRowNamesTheOpenedDevice()
    {
        WindowFixture f;
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        const QByteArray before = qgetenv("CO2TOOL_COM1");
        qputenv("CO2TOOL_COM1", "/dev/co2tool-elsewhere");
        f.click(Prepare(f.ui(), Command::Read));
        QTRY_COMPARE(judged.size(), 1);
        qputenv("CO2TOOL_COM1", before);
        rec.record.reset();
        const RecordCsv csv = ReadRecordCsv(rec.path);
        QCOMPARE(csv.rows.size(), 2);
        QCOMPARE(csv.rows[1].value(kPortColumn), f.sim().devicePath());
        QCOMPARE(csv.rows[1].value(kOutcomeColumn), S("ok"));
    }

    // Sixteen requests through the window's buttons to a sim that spoils every
    // third reply's CRC, leaves every fourth request unanswered and answers
    // every fifth with an exception (no reply wins; a bad CRC spoils the
    // exception too). A request left unanswered gets its row at its timeout.
    void windowTrafficWithFaults()
    {
        struct Step {
            Command command;
            const char* kind;
            const char* outcome;
            const char* rangeScale;  // a sound read: the values, with this range scale
        };
        const Step steps[] = {
            {Command::Read, "read", "ok", "1.0000"},                         // 1
            {Command::Read, "read", "ok", "1.0000"},                         // 2
            {Command::Read, "read", "bad-crc", nullptr},                     // 3
            {Command::Read, "read", "no-reply", nullptr},                    // 4
            {Command::Read, "read", "exception-04", nullptr},                // 5
            {Command::Read, "read", "bad-crc", nullptr},                     // 6
            {Command::Write, "write", "ok", nullptr},                        // 7: range scale 1.5
            {Command::AddressRead, "address-read", "no-reply", nullptr},     // 8
            {Command::AddressChange, "address-change", "bad-crc", nullptr},  // 9
            {Command::Read, "read", "exception-04", nullptr},                // 10
            {Command::Read, "read", "ok", "1.5000"},                         // 11
            {Command::Write, "write", "no-reply", nullptr},                  // 12
            {Command::AddressRead, "address-read", "ok", nullptr},           // 13
            {Command::AddressChange, "address-change", "ok", nullptr},       // 14
            {Command::Read, "read", "bad-crc", nullptr},                     // 15
            {Command::Read, "read", "no-reply", nullptr},                    // 16
        };
        WindowFixture f({S("--bad-crc-every"), S("3"), S("--no-reply-every"), S("4"), S("--exception-every"), S("5")});
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);

        const QDateTime start = QDateTime::currentDateTime().addMSecs(-1);
        int replies = 0;
        for (int n = 1; n <= int(std::size(steps)); ++n) {
            const Step& step = steps[n - 1];
            f.click(Prepare(f.ui(), step.command));
            QTRY_COMPARE_WITH_TIMEOUT(f.sim().received().size(), n, 5000);
            if (QByteArray(step.outcome) != "no-reply")
                ++replies;
            // A request left unanswered is judged too, at the end of its timeout.
            QTRY_COMPARE_WITH_TIMEOUT(judged.size(), n, 5000);
        }
        QCOMPARE(ReadRecordCsv(rec.path).rows.size(), int(std::size(steps)) + 1);  // the last one too, at its timeout
        rec.record.reset();
        const QDateTime end = QDateTime::currentDateTime().addMSecs(1);

        const RecordCsv csv = ReadRecordCsv(rec.path);
        QVERIFY(csv.whole);
        QCOMPARE(csv.rows.value(0), kRecordColumns);
        const QList<QStringList> rows = csv.rows.mid(1);
        QCOMPARE(rows.size(), int(std::size(steps)));
        const QList<QByteArray> received = f.sim().received();
        QList<QByteArray> sent = f.sim().sent();
        QCOMPARE(sent.size(), replies);
        QDateTime previous = start;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList& row = rows[i];
            const Step& step = steps[i];
            const bool answered = QByteArray(step.outcome) != "no-reply";
            QCOMPARE(row.size(), kRecordColumns.size());
            QCOMPARE(row[kKindColumn], S(step.kind));
            QCOMPARE(row[kOutcomeColumn], S(step.outcome));
            QCOMPARE(row[kPortColumn], f.sim().devicePath());
            QCOMPARE(row[kRequestColumn], HexBytes(received[i]));
            QCOMPARE(row[kReplyColumn], answered ? HexBytes(sent.takeFirst()) : QString());
            QStringList values = kNoValues;
            if (step.rangeScale) {
                values = kSoundValues;
                values[2] = S(step.rangeScale);
            }
            QCOMPARE(Values(row), values);
            const QDateTime time = QDateTime::fromString(row[kTimeColumn], Qt::ISODateWithMs);
            QVERIFY2(time.isValid() && time >= previous && time <= end, qPrintable(row[kTimeColumn]));
            previous = time;
        }
    }

    // co2sim answers a read a second time (the tool's read sent again past the
    // window): no request awaits the second reply, so nothing judges it and
    // the record keeps the first alone.
    void windowSecondReplyWritesNoRow()
    {
        WindowFixture f;
        WindowRecord rec(f);
        QVERIFY2(rec.record, qPrintable(rec.error));
        QSignalSpy judged(&f.window().traffic(), &Traffic::ReplyJudged);
        f.click(Prepare(f.ui(), Command::Read));
        QTRY_COMPARE(judged.size(), 1);
        f.comm().Output(Hex("01 03 00 00 00 08 44 0C"));
        QTRY_VERIFY(f.ui().lblStatus->text().startsWith(S("无请求时收到数据 (21 字节)")));
        QCOMPARE(judged.size(), 1);
        rec.record.reset();
        const RecordCsv csv = ReadRecordCsv(rec.path);
        QCOMPARE(csv.rows.size(), 2);  // the header, then the one request
        QCOMPARE(csv.rows[1].value(kOutcomeColumn), S("ok"));
        QCOMPARE(Values(csv.rows[1]), kSoundValues);
    }
};

QTEST_MAIN(TestCommissioningRecord)
#include "test_commissioning_record.moc"
