#include "window/filework.h"

#include <QThread>

namespace {

constexpr int StopWaitMilliseconds = 2000;

// Runs the job on its thread; its signals reach the FileWork queued, and
// not at all once the FileWork is gone.
class Worker : public QObject
{
    Q_OBJECT

public:
    Worker(FileWork::Job job, std::shared_ptr<std::atomic<bool>> cancelled)
        : Work(std::move(job))
        , Cancelled(std::move(cancelled))
    {}

    void Run()
    {
        const QString failure = Work(*Cancelled, [this](qint64 done, qint64 size) {
            emit Progress(done, size);
        });
        emit Done(failure);
        thread()->quit();
    }

signals:
    void Progress(qint64 done, qint64 size);
    void Done(const QString &failure);

private:
    FileWork::Job Work;
    std::shared_ptr<std::atomic<bool>> Cancelled;
};

} // namespace

FileWork::FileWork(Job job, QObject *parent)
    : QObject(parent)
    , Thread(new QThread)
{
    auto *worker = new Worker(std::move(job), Cancelled);
    worker->moveToThread(Thread);
    connect(Thread, &QThread::started, worker, &Worker::Run);
    connect(worker, &Worker::Progress, this, &FileWork::Progress);
    connect(worker, &Worker::Done, this, &FileWork::Done);
    connect(Thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
    Thread->start();
}

FileWork::~FileWork()
{
    Cancel();
    if (Thread && Thread->wait(StopWaitMilliseconds))
        delete Thread.data();
}

#include "filework.moc"
