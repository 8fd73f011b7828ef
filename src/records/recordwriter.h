#pragma once

// The recording's side on the disk's thread (see recorder.h): every call
// runs there, queued by the Recorder in the order it makes them. Answers go
// back as signals, which end with the Recorder should it go first.

#include <QObject>
#include <QString>

#include <memory>

class RecordSink;

class RecordWriter : public QObject
{
    Q_OBJECT

public:
    RecordWriter();
    ~RecordWriter() override;

    // Opens `path` for the recording numbered `recording`: Refused when it
    // cannot be.
    void Open(quint64 recording, const QString &path);
    // Appends `record` when `recording` is the open one: Written, or Failed
    // and the file closed.
    void Append(quint64 recording, const QByteArray &record);
    void Close(quint64 recording);

signals:
    void Written(quint64 recording);
    void Failed(quint64 recording, const QString &reason);
    void Refused(quint64 recording, const QString &reason);

private:
    std::unique_ptr<RecordSink> Sink;
    quint64 OpenRecording = 0; // the recording whose file is open
};
