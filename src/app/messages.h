#pragma once

// Every message the window shows, built in one place: the prompt the user
// sees first, and below it what happened and what to do about it.

#include "link/portlist.h"
#include "link/seriallibrary.h"
#include "measure/measurement.h"

#include <QList>
#include <QString>

// For each port that was tried: the device it stands for, why it did not
// open, and what to do.
QString OpenFailureDetails(const QList<LinkStatus> &tried);

// How to point `port` at a device on this computer: the line to add to the
// user's ports file, proposing each port `present` by its stable name.
QString PortsFileAdvice(const QString &port, const QList<PortListing> &present);

// "No answer from the device" or "The device reads 0 V".
QString GiveUpPrompt(GiveUpReason reason);

// The port, its device and line settings, and what to check.
QString GiveUpDetails(GiveUpReason reason, const LinkStatus &link);
