#pragma once
#include <QString>
#include <cstdint>

// The fields that the commands, the port operations, the reply handler and
// start-up share. It describes only the request most recently prepared: there
// is no queue and no request identifier.
struct SharedState {
    std::int16_t CommNum = 0;    // port last selected (1 is COM1)
    std::int16_t CommRate = 0;   // baud rate of the settings string
    std::uint8_t HiByte = 0;     // CRC bits 0-7 of the frame last built (frame byte 6)
    std::uint8_t LoByte = 0;     // CRC bits 8-15 (frame byte 7)
    bool PortReady = false;      // lets the poll tick send
    QString CmdText;             // frame text of the last request
    std::int16_t CmdType = 0;    // what the reply handler does with the next reply
    std::int16_t RecLength = 0;  // reply length handed to the receive threshold
    std::int32_t RecCount = 0;   // serial events since the last reset

    static constexpr std::int16_t kRegisterRead = 1;
    static constexpr std::int16_t kAddressChange = 5;
    static constexpr std::int16_t kAddressReply = 6;  // address read and parameter write
};
