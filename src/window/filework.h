#pragma once

// Work on a file (reading a recording in, saving runs) on a thread of its
// own, so that the window never waits on a disk. Its progress and its end
// come as signals to the thread that started it; Cancel is looked at between
// parts. A window closed while a stalled disk (a network share gone) holds
// the work does not wait for it: after a moment the thread is left to end
// on its own, having been told to stop, and says nothing more.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class FileWork : public QObject
{
    Q_OBJECT

public:
    // Called with what has been done of how much.
    using Reporter = std::function<void(qint64 done, qint64 size)>;
    // The work: it looks at `cancelled` between parts and reports its
    // progress; it answers why it failed, or nothing.
    using Job = std::function<QString(const std::atomic<bool> &cancelled, const Reporter &progress)>;

    // Starts `job` at once.
    FileWork(Job job, QObject *parent);
    ~FileWork() override;

    // Tells the work to stop at its next part. It still ends with Done.
    void Cancel() { Cancelled->store(true); }

signals:
    void Progress(qint64 done, qint64 size);
    // The work has ended: `failure` is empty when it did what it was for.
    void Done(const QString &failure);

private:
    std::shared_ptr<std::atomic<bool>> Cancelled = std::make_shared<std::atomic<bool>>(false);
    QPointer<QThread> Thread;
};

// Runs a FileWork's job on its thread; its signals reach the FileWork
// queued, and not at all once the FileWork is gone.
class FileWorker : public QObject
{
    Q_OBJECT

public:
    FileWorker(FileWork::Job job, std::shared_ptr<std::atomic<bool>> cancelled);
    void Run();

signals:
    void Progress(qint64 done, qint64 size);
    void Done(const QString &failure);

private:
    FileWork::Job Work;
    std::shared_ptr<std::atomic<bool>> Cancelled;
};
