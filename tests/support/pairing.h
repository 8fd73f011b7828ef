#pragma once

#include "simdevice_client.h"
#include "support/recordinglibrary.h"

#include <QMultiHash>
#include <QSet>
#include <QStringList>

// Checks that every reading the program took is the device's answer to the
// very request that exchange sent: an answer whose request arrived after the
// exchange sent it and which left before the exchange read it. A late answer
// taken by the next exchange, or a stray byte taken for an answer, fails.
// Returns one line per reading that fails; exchanges numbered (from 1) in
// `excused` are not checked.
inline QStringList PairingProblems(const QList<RecordingLibrary::Exchange> &taken,
                                   const QMap<int, SimDevice::Exchange> &sent,
                                   const QSet<qsizetype> &excused = {})
{
    QMultiHash<int, SimDevice::Exchange> byValue;
    for (const SimDevice::Exchange &d : sent)
        if (d.answerAt >= 0)
            byValue.insert(d.value, d);
    QStringList problems;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const RecordingLibrary::Exchange &e = taken[i];
        if (e.reading < 0 || excused.contains(i + 1))
            continue;
        bool own = false;
        for (auto d = byValue.constFind(e.reading); d != byValue.cend() && d.key() == e.reading;
             ++d)
            own = own || (d->requestAt >= e.sentAt && d->answerAt <= e.readAt);
        if (!own) {
            QString seen;
            for (auto d = byValue.constFind(e.reading); d != byValue.cend() && d.key() == e.reading;
                 ++d)
                seen += QStringLiteral(" [request at %1, answer at %2]")
                            .arg(d->requestAt - e.sentAt)
                            .arg(d->answerAt - e.readAt);
            problems << QStringLiteral("exchange %1 took %2, which no request of its own "
                                       "answered; answers of that value, in ns from its send "
                                       "and read:%3")
                            .arg(i + 1)
                            .arg(e.reading)
                            .arg(seen.isEmpty() ? QStringLiteral(" none") : seen);
        }
    }
    return problems;
}

// The exchanges (numbered from 1) that the measured times place outside what
// the serial layer promises: a reading taken while a byte of an earlier
// request's answer (its value or its line end) left, later than `promiseNs`
// after that request (more than a quiet line covers, a device scheduled
// late), from the end of the exchange before (a byte that comes after the
// quiet wait and before the request is as late) to the reading; and each
// reading right after such an exchange that a byte of an earlier request can
// explain, since the layer took the line as answered and had no reason to
// wait for it to go quiet.
inline QSet<qsizetype> OutsideThePromise(const QList<RecordingLibrary::Exchange> &taken,
                                         const QMap<int, SimDevice::Exchange> &sent,
                                         qint64 promiseNs)
{
    QSet<qsizetype> outside;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const RecordingLibrary::Exchange &e = taken[i];
        if (e.reading < 0)
            continue;
        const bool afterOutside = outside.contains(i); // exchange i, numbered from 1
        const qint64 from = i > 0 ? taken[i - 1].readAt : e.sentAt;
        for (const SimDevice::Exchange &d : sent) {
            if (d.requestAt >= e.sentAt || d.answerAt < 0)
                continue;
            auto leftDuring = [&e, from](qint64 at) { return at >= from && at <= e.readAt; };
            const bool late = leftDuring(d.lastByteAt) && d.lastByteAt - d.requestAt > promiseNs;
            const bool lateAnswer = leftDuring(d.answerAt) && d.answerAt - d.requestAt > promiseNs;
            const bool following
                = afterOutside && (leftDuring(d.answerAt) || leftDuring(d.lastByteAt));
            if (late || lateAnswer || following) {
                outside << i + 1;
                break;
            }
        }
    }
    return outside;
}

// The exchanges (numbered from 1) that took the answer to their own request
// although it left more than `waitNs` after that request: the program's wait
// ended late enough to find it there. The reading is right; an outcome that
// counted on its being missed is not the run's to keep.
inline QSet<qsizetype> TakenAfterTheirWait(const QList<RecordingLibrary::Exchange> &taken,
                                           const QMap<int, SimDevice::Exchange> &sent,
                                           qint64 waitNs)
{
    QSet<qsizetype> late;
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const RecordingLibrary::Exchange &e = taken[i];
        if (e.reading <= 0)
            continue;
        for (const SimDevice::Exchange &d : sent)
            if (d.requestAt >= e.sentAt && d.requestAt <= e.readAt && d.answerAt >= 0
                && d.answerAt <= e.readAt && d.answerAt - d.requestAt > waitNs)
                late << i + 1;
    }
    return late;
}

// What the device sent in answer to the request of each exchange taken: the
// request that arrived while that exchange waited; -1 where it got no answer.
inline QList<int> SentFor(const QList<RecordingLibrary::Exchange> &taken,
                          const QMap<int, SimDevice::Exchange> &sent)
{
    QList<int> values;
    for (const RecordingLibrary::Exchange &e : taken) {
        int value = -1;
        for (const SimDevice::Exchange &d : sent)
            if (d.requestAt >= e.sentAt && d.requestAt <= e.readAt && d.answerAt >= 0)
                value = d.value;
        values << value;
    }
    return values;
}
