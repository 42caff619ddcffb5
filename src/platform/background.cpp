#include "background.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

void RunAside(const std::function<void()>& work, const std::function<void()>& tick, int intervalMs)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // the thread ends in its own time: the loop hears of it through its queue
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer timer;
    timer.setInterval(intervalMs);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] {
        if (tick)
            tick();
    });
    timer.start();
    thread->start();
    loop.exec();
    thread->wait();
}
