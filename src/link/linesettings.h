#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>
#include <string_view>

// The line settings that an OPENCOM text names.
struct LineSettings
{
    QString port; // "COM1" .. "COM256"
    qint32 baud = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// Parses "PORT:BAUD,PARITY,DATABITS,STOPBITS" strictly: no spaces, an upper-case
// parity letter, decimal numbers without signs. Anything else is no settings.
std::optional<LineSettings> ParseSettings(std::string_view text);
