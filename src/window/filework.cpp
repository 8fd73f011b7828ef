/*
 * Runs a job away from the window's thread: the constructor moves a FileWorker onto a new QThread
 * whose start calls Run, and the worker's Progress and Done are relayed as FileWork's own. Both
 * share the cancel flag, so Cancel reaches a job already running.
 */
#include "window/filework.h"

#include <QThread>

namespace {

constexpr int StopWaitMilliseconds = 2000;

} // namespace

FileWorker::FileWorker(FileWork::Job job, std::shared_ptr<std::atomic<bool>> cancelled)
    : Work(std::move(job))
    , Cancelled(std::move(cancelled))
{}

void FileWorker::Run()
{
    const QString failure
        = Work(*Cancelled, [this](qint64 done, qint64 size) { emit Progress(done, size); });
    emit Done(failure);
    // Ending the thread's loop fires finished, which deletes both the worker and the thread.
    thread()->quit();
}

FileWork::FileWork(Job job, QObject *parent)
    : QObject(parent)
    , Thread(new QThread)
{
    auto *worker = new FileWorker(std::move(job), Cancelled);
    worker->moveToThread(Thread);
    connect(Thread, &QThread::started, worker, &FileWorker::Run);
    connect(worker, &FileWorker::Progress, this, &FileWork::Progress);
    connect(worker, &FileWorker::Done, this, &FileWork::Done);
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
