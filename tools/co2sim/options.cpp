/*
 * Turns the command line into an Options value. ParseOptions walks the arguments from left to
 * right and looks each name up first in Flags, whose entries only set a bool, then in
 * ValueOptions, whose setters parse the following argument and store it. The setters return false
 * for bad text and ParseOptions words the message. A setter may leave the Options half changed
 * when it fails, which has no effect, since an error returns no Options at all.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

namespace co2sim {

// Shown for --help and after an option error. The text is separate from the tables below, so a new
// option has to be entered in both.
const char* const kUsage = R"(Usage: co2sim [options]
Serves a simulated RT3310C/RV3310C CO2 sensor (Modbus RTU) on a pseudo-terminal
and prints the terminal's device path as its first line.

  --address N[,N...]        own device address, 1-250 (default 1); 250 is answered too.
                            Several: one sensor at each on the same line (a bus)
  --baud 9600|19200         line speed of the sensor: frame silence, --line-timing, and
                            replies garbled as a UART at the port's own speed reads them
  --line-timing             send reply bytes at the line's pace (about 1.04 ms a byte at 9600)
  --drift                   CO2 value wanders around 400 ppm instead of staying at 400
  --turnaround MS           wait before each reply (0)
  --answer-delay A:MS[,A:MS...]
                            the sensor at address A waits MS before each reply instead
  --split N:GAPMS           send replies in pieces of N bytes with GAPMS between pieces
  --bad-crc-every N         spoil the CRC of the reply to every Nth request
  --no-reply-every N        leave every Nth request unanswered
  --exception-every N       answer every Nth request with an exception (see --exception-code)
  --exception-code C        exception code for --exception-every (default 4, device failure)
  --other-device-every N    reply to every Nth request from the own address + 1 (1 above 247)
  --other-function-every N  reply to every Nth request with function code XOR 1
  --wrong-count-every N     read replies to every Nth request: byte count one too high
  --cut-after N             send only the first N bytes of a reply, then nothing
  --cut-every K             with --cut-after: cut the reply to every Kth request (default 1)
  --noise-before HEX        bytes (e.g. A55A) sent right before a reply, in the same burst
  --noise-every K           with --noise-before: before the reply to every Kth request (default 1)
  --stray HEX               bytes (e.g. A55A) sent on the idle line every --stray-interval
  --stray-interval MS       interval for --stray (default 1000)
  --trailing N              N random bytes right after each reply
  --flood N                 random bytes sent on SIGUSR1 (default 1048576)
  --flood-at-start          also send one flood at start
  --seed N                  seed for the random bytes and the drift (default 1)
  --link PATH               symlink PATH to the device (removed at exit)
  --log FILE                one line per frame received and sent
  --help
)";

namespace {

bool Number(const std::string& text, long low, long high, long& out)
{
    const char* end = text.data() + text.size();
    // The whole text must be the number: "12x" stops before the end and fails, as do an empty
    // text, a leading space and a plus sign. A number outside low to high has already been stored
    // in out when false comes back.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end && out >= low && out <= high;
}

bool HexBytes(const std::string& text, Bytes& out)
{
    // Separators go before the digits are paired, so A55A, "A5 5A" and A5:5A all give the bytes A5
    // 5A.
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ',' && c != ':')
            digits += c;
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        // Both characters must be used up: in 0xA5 the pair "0x" stops after the 0 and is refused.
        if (ec != std::errc{} || ptr != digits.data() + i + 2)
            return false;
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// "1,7,200": each 1-250.
bool Addresses(const std::string& text, Options& o)
{
    std::vector<std::uint8_t> addresses;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        long n = 0;
        // "1,7" is read as 1, then 7 from position 2. A trailing or doubled comma leaves an empty
        // piece, which Number refuses.
        if (!Number(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), 1, 250, n))
            return false;
        addresses.push_back(static_cast<std::uint8_t>(n));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // Stored only when the whole list is good, and in place of the earlier list, not added to it.
    // A repeated address is kept.
    o.addresses = std::move(addresses);
    return true;
}

// "N:GAP"
bool Split(const std::string& text, Options& o)
{
    const auto colon = text.find(':');
    long n = 0, gap = 0;
    // For 8:20 the pieces have 8 bytes and the gap is 20 ms. A second colon lands in the gap's
    // text and fails there.
    if (colon == std::string::npos || !Number(text.substr(0, colon), 1, 255, n)
        || !Number(text.substr(colon + 1), 0, 60000, gap))
        return false;
    o.splitBytes = static_cast<int>(n);
    o.splitGapMs = static_cast<int>(gap);
    return true;
}

// "7:45,9:120": a sensor's address and its wait, each pair once.
bool AnswerDelays(const std::string& text, Options& o)
{
    std::map<std::uint8_t, int> delays;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = text.find(',', from);
        const std::string pair = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const auto colon = pair.find(':');
        long address = 0, ms = 0;
        // The order matters: both numbers are parsed before emplace uses them. emplace reports
        // false for an address already in the map, so 7:45,7:60 is refused.
        if (colon == std::string::npos || !Number(pair.substr(0, colon), 1, 250, address)
            || !Number(pair.substr(colon + 1), 0, 60000, ms)
            || !delays.emplace(static_cast<std::uint8_t>(address), static_cast<int>(ms)).second)
            return false;
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // Whether these addresses have a sensor is not known yet, as --address may still follow;
    // ParseOptions checks it at the end.
    o.answerDelayMs = std::move(delays);
    return true;
}

using Setter = std::function<bool(const std::string&, Options&)>;

// Makes a setter for one int member. Field and limits are captured by value because the setter
// stays in the table long after this call returns. The limits in the table fit an int, so the cast
// loses nothing.
Setter IntOption(int Options::*field, long low, long high)
{
    return [=](const std::string& v, Options& o) {
        long n = 0;
        if (!Number(v, low, high, n))
            return false;
        o.*field = static_cast<int>(n);
        return true;
    };
}

// Built on the first call and shared by later ones, so the iterators ParseOptions gets from
// separate calls belong to the same map and can be compared.
const std::map<std::string, Setter>& ValueOptions()
{
    static const std::map<std::string, Setter> table{
        {"--address", Addresses},
        {"--baud",
         [](const std::string& v, Options& o) {
             // Only these two texts pass, so stoi cannot throw.
             if (v != "9600" && v != "19200")
                 return false;
             o.baud = std::stoi(v);
             return true;
         }},
        {"--turnaround", IntOption(&Options::turnaroundMs, 0, 60000)},
        {"--answer-delay", AnswerDelays},
        {"--split", Split},
        {"--bad-crc-every", IntOption(&Options::badCrcEvery, 1, 1000000)},
        {"--no-reply-every", IntOption(&Options::noReplyEvery, 1, 1000000)},
        {"--exception-every", IntOption(&Options::exceptionEvery, 1, 1000000)},
        {"--exception-code", IntOption(&Options::exceptionCode, 1, 255)},
        {"--other-device-every", IntOption(&Options::otherDeviceEvery, 1, 1000000)},
        {"--other-function-every", IntOption(&Options::otherFunctionEvery, 1, 1000000)},
        {"--wrong-count-every", IntOption(&Options::wrongCountEvery, 1, 1000000)},
        {"--cut-after", IntOption(&Options::cutAfter, 1, 255)},
        {"--cut-every", IntOption(&Options::cutEvery, 1, 1000000)},
        {"--noise-before", [](const std::string& v, Options& o) { return HexBytes(v, o.noiseBefore); }},
        {"--noise-every", IntOption(&Options::noiseEvery, 1, 1000000)},
        {"--stray", [](const std::string& v, Options& o) { return HexBytes(v, o.stray); }},
        {"--stray-interval", IntOption(&Options::strayIntervalMs, 1, 3600000)},
        {"--trailing", IntOption(&Options::trailing, 1, 4096)},
        {"--flood", [](const std::string& v, Options& o) { return Number(v, 1, 1L << 30, o.floodBytes); }},
        {"--seed",
         [](const std::string& v, Options& o) {
             long n = 0;
             if (!Number(v, 0, 0xFFFFFFFFL, n))
                 return false;
             o.seed = static_cast<unsigned>(n);
             return true;
         }},
        {"--link",
         [](const std::string& v, Options& o) {
             o.link = v;
             return !v.empty();
         }},
        {"--log",
         [](const std::string& v, Options& o) {
             o.log = v;
             return !v.empty();
         }},
    };
    return table;
}

// Options that take no value: the argument after one is read as the next option.
const std::map<std::string, bool Options::*>& Flags()
{
    static const std::map<std::string, bool Options::*> table{
        {"--line-timing", &Options::lineTiming},
        {"--drift", &Options::drift},
        {"--flood-at-start", &Options::floodAtStart},
    };
    return table;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Help ends the parsing at once: what follows is not checked, but an error before it is
        // reported instead. As the value of another option, as in --log --help, it is plain text.
        if (name == "--help" || name == "-h")
            return {std::nullopt, "", true};
        if (auto flag = Flags().find(name); flag != Flags().end()) {
            o.*(flag->second) = true;
            continue;
        }
        auto option = ValueOptions().find(name);
        if (option == ValueOptions().end())
            return {std::nullopt, "unknown option " + name, false};
        // Checked before the ++i below, which would otherwise step past the last argument.
        if (i + 1 == args.size())
            return {std::nullopt, name + " needs a value", false};
        if (!option->second(args[++i], o))
            return {std::nullopt, "bad value for " + name + ": " + args[i], false};
    }
    // Done after the loop so that the options may come in either order: --answer-delay 7:45
    // --address 1,7 is accepted.
    for (const auto& delay : o.answerDelayMs)
        if (std::find(o.addresses.begin(), o.addresses.end(), delay.first) == o.addresses.end())
            return {std::nullopt, "--answer-delay names no sensor of --address: " + std::to_string(delay.first),
                    false};
    // The one return that carries Options.
    return {o, "", false};
}

}  // namespace co2sim
