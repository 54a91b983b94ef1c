#pragma once
#include "operations/std_streams.h"

#include <QIODevice>
#include <QStringDecoder>

// A standard stream as a device for QTextStream, which hands it UTF-8: the
// text goes out through WriteStd, so a console shows it through the
// wide-character API and a file or a pipe takes the UTF-8 as it is. Windows only.
class StdStreamDevice final : public QIODevice {
public:
    explicit StdStreamDevice(StdStream stream);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    StdStream stream_;
    QStringDecoder utf8_{QStringDecoder::Utf8};  // keeps a character split between two writes
};
