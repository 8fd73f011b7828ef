#pragma once

// Every message the program gives, for the window and the command line
// alike, built in one place: the prompt the user sees first, and below it
// what happened and what to do about it. Nothing here shows or writes a
// message; each face does that its own way. Links Qt Core only (with link
// and measure, whose values it explains).

#include "link/portlist.h"
#include "link/portnames.h"
#include "link/seriallibrary.h"
#include "measure/measurement.h"

#include <QList>
#include <QString>

// The program's title: the caption of every message box, and the command
// line's --version.
inline constexpr char ApplicationTitle[] = "Vantrel";

// Who reads a message: the person at the window (who checks a port's box)
// or at the command line (who runs the command again).
enum class Audience { Window, CommandLine };

// For each port that was tried: the device it stands for, why it did not
// open, and what to do; then what the ports files, as the last attempt read
// them, hold that the program could not use.
QString OpenFailureDetails(const QList<LinkStatus> &tried, Audience audience);

// How to point `port` at a device on this computer: the line to add to the
// user's ports file (as `config` found it), proposing each port `present` by
// its stable name.
QString PortsFileAdvice(const QString &port, const QList<PortListing> &present,
                        const PortsConfig &config);

// A problem of a ports file, as "FILE, line N: ..." with the line quoted.
QString PortsFileProblemText(const PortsFileProblem &problem);

// What the ports files hold that the program cannot use, a line each
// ("vantrel: not used: ..."), for standard error as either face starts;
// empty when they hold nothing wrong.
QString PortsFileWarnings();

// Untrusted text (a line of a file, a device path) as a message may show it:
// control characters escaped (\n, \x1b ...), at most about QuotedLength
// characters, and how long it was when it is cut. Quoted() puts it in
// double quotes.
inline constexpr int QuotedLength = 120;
QString Printable(const QString &text);
QString Quoted(const QString &text);
QString Quoted(const QByteArray &text);

// "No answer from the device" or "The device reads 0 V".
QString GiveUpPrompt(GiveUpReason reason);

// The port, its device and line settings, and what to check.
QString GiveUpDetails(GiveUpReason reason, const LinkStatus &link, Audience audience);
