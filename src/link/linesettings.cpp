/*
 * Decodes a "COMn:baud,parity,data,stop" text into LineSettings. The port is checked first, then
 * the rest is split on commas into exactly four fields. Each field is parsed by a strict helper
 * that yields nothing on any stray character, and any failure yields no settings at all.
 */
#include "link/linesettings.h"

#include <charconv>
#include <vector>

namespace {

std::optional<int> ParseNumber(std::string_view digits)
{
    // Nine digits at most keep the value within int, so from_chars cannot overflow; empty text is
    // rejected.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars accepts a leading minus for int, so it is rejected here; trailing characters such
    // as "12a" fail the end check.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-')
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        // A trailing separator leaves an empty last part: "9600,N,8," gives four parts, the last
        // empty, which ParseNumber then rejects.
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<QSerialPort::Parity> ParseParity(std::string_view letter)
{
    if (letter.size() != 1)
        return std::nullopt;
    switch (letter.front()) {
        case 'N': return QSerialPort::NoParity;
        case 'E': return QSerialPort::EvenParity;
        case 'O': return QSerialPort::OddParity;
        case 'M': return QSerialPort::MarkParity;
        case 'S': return QSerialPort::SpaceParity;
        default: return std::nullopt;
    }
}

} // namespace

std::optional<LineSettings> ParseSettings(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;

    const std::string_view port = text.substr(0, colon);
    // A '0' after "COM" rules out COM0 and leading zeros such as COM01.
    if (port.size() < 4 || port.substr(0, 3) != "COM" || port[3] == '0')
        return std::nullopt;
    const auto portNumber = ParseNumber(port.substr(3));
    if (!portNumber || *portNumber < 1 || *portNumber > 256)
        return std::nullopt;

    const auto fields = Split(text.substr(colon + 1), ',');
    // A missing or extra field fails.
    if (fields.size() != 4)
        return std::nullopt;
    const auto baud = ParseNumber(fields[0]);
    const auto parity = ParseParity(fields[1]);
    const auto dataBits = ParseNumber(fields[2]);
    const auto stopBits = ParseNumber(fields[3]);
    if (!baud || *baud < 50 || *baud > 4000000 || !parity || !dataBits || *dataBits < 5
        || *dataBits > 8 || !stopBits || (*stopBits != 1 && *stopBits != 2))
        return std::nullopt;

    LineSettings settings;
    settings.port = QString::fromLatin1(port.data(), static_cast<qsizetype>(port.size()));
    settings.baud = *baud;
    settings.parity = *parity;
    // Data bits were limited to 5..8, which are the values of Data5..Data8.
    settings.dataBits = static_cast<QSerialPort::DataBits>(*dataBits);
    // Stop bits were already limited to 1 or 2.
    settings.stopBits = *stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return settings;
}
