#pragma once
#include "framing/frames.h"
#include "framing/reply_judgement.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the reply handler does with the next reply: the kind of the request
// most recently prepared. The parameter write and the address read share
// AddressReply: both replies carry the answering device's address in byte 0.
enum class CmdType : std::int16_t {
    None = 0,
    RegisterRead = 1,
    AddressChange = 5,
    AddressReply = 6,
};

// The request that every reply is judged against.
struct SentRequest {
    framing::RequestKind kind;
    framing::Frame frame;
};

// The fields that the commands, the port operations, the reply handler and
// start-up share. It describes only the request most recently prepared: there
// is no queue and no request identifier.
struct SharedState {
    std::int16_t CommNum = 0;   // port last selected (1 is COM1)
    std::int16_t CommRate = 0;  // baud rate of the settings string
    std::uint8_t HiByte = 0;    // CRC bits 0-7 of the frame last built (frame byte 6)
    std::uint8_t LoByte = 0;    // CRC bits 8-15 (frame byte 7)
    bool PortReady = false;     // lets the poll tick send
    QString CmdText;            // frame text of the last request
    ::CmdType CmdType = ::CmdType::None;
    std::int16_t RecLength = 0;          // reply length handed to the receive threshold
    std::int32_t RecCount = 0;           // sound replies since the last reset
    std::optional<SentRequest> Request;  // the last request prepared, for judging its reply
};
