/*
 * Runs one CurlSession job at a time on a single worker thread while Run waits in a nested
 * QEventLoop on the calling thread. The job's result and throttled progress come back as queued
 * calls on the runner's thread. A generation number and the m_op identity make those calls ignore
 * a command that has already ended. finishOp, reached from the queued end or from Abort, waits for
 * the worker, quits the loop, posts the last progress and then calls finish.
 */
#include "platform/curlrunner.h"

#include "platform/curlsession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <atomic>

namespace {
constexpr qint64 kProgressIntervalMs = 100;
}

// One command: filled by the worker, read on the GUI thread once it ended.
struct CurlRunner::Op {
    bool ok = false;
    bool done = false;
    // Run's local loop, null outside it; whoever ends the command quits it.
    QEventLoop* loop = nullptr;
    int code = 0;
    QString error;
    ProgressFn progress;
    FinishFn finish;

    // progress, written by the worker
    QElapsedTimer clock;
    std::atomic<qint64> down{0}, downTotal{0}, up{0}, upTotal{0};
    // Starts one interval in the past so that the first report is posted at once.
    std::atomic<qint64> lastPost{-kProgressIntervalMs};
    // True while a queued progress call is on its way, so that at most one is queued at a time.
    std::atomic<bool> pending{false};
};

CurlRunner::CurlRunner(CurlSession& session, QObject* parent) : QObject(parent), m_session(session)
{
}

CurlRunner::~CurlRunner()
{
    if (m_op) {
        m_session.Cancel();
        // The worker must be out of the job before the op goes, or it could still be writing into
        // it.
        waitIdle();
        m_op->done = true;
        if (m_op->loop)
            m_op->loop->quit();
        m_op.reset();
    }
    if (m_worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_worker.join();
    }
    m_session.SetProgressHandler(nullptr);
}

void CurlRunner::workerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A job already handed over is still run when m_stop is set; the loop returns only when no
        // job is left.
        m_wake.wait(lock, [this] { return m_stop || m_job; });
        if (!m_job)
            return;
        std::function<void()> job = std::move(m_job);
        m_job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        // Cleared under the lock once the job returned; waitIdle waits for exactly this.
        m_working = false;
        m_idle.notify_all();
    }
}

void CurlRunner::waitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_working; });
}

bool CurlRunner::Run(Work work, ProgressFn progress, FinishFn finish)
{
    if (m_op)
        return false;
    auto op = std::make_shared<Op>();
    op->progress = std::move(progress);
    op->finish = std::move(finish);
    op->clock.start();
    m_op = op;
    // A cancel left over from an aborted earlier command must not stop this one.
    m_session.ClearCancel();
    if (op->progress) {
        m_session.SetProgressHandler([this, op](qint64 d, qint64 dt, qint64 u, qint64 ut) {
            // One command may take several requests (an upload and its size
            // check): keep the furthest point of the transfer.
            if (d > op->down.load())
                op->down = d;
            if (dt > 0)
                op->downTotal = dt;
            if (u > op->up.load())
                op->up = u;
            if (ut > 0)
                op->upTotal = ut;
            const qint64 now = op->clock.elapsed();
            // exchange tests and sets pending in one step. For example, a report 40 ms after the
            // last post is dropped, while one at 100 ms is queued if none is pending.
            if (now - op->lastPost.load() < kProgressIntervalMs || op->pending.exchange(true))
                return;
            op->lastPost = now;
            QMetaObject::invokeMethod(
                this,
                [this, op] {
                    op->pending = false;
                    // Progress arriving after this command ended, or after another began, is
                    // dropped.
                    if (m_op == op)
                        postProgress(op);
                },
                Qt::QueuedConnection);
        });
    } else {
        m_session.SetProgressHandler(nullptr);
    }

    CurlSession* session = &m_session;
    // If a command is aborted and a new Run starts, the old job's queued end carries a stale
    // generation and does nothing.
    const quint64 generation = ++m_generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the job is handed over, so that an Abort right after Run waits for it.
        m_working = true;
        m_job = [this, session, op, generation, work = std::move(work)] {
            op->ok = work(*session);
            op->code = session->LastCode();
            op->error = op->ok ? QString() : session->LastError();
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (m_op && generation == m_generation)
                        finishOp();
                },
                Qt::QueuedConnection);
        };
    }
    if (!m_worker.joinable())
        m_worker = std::thread([this] { workerLoop(); });
    else
        m_wake.notify_one();

    QEventLoop loop;
    op->loop = &loop;
    if (!op->done)
        loop.exec();
    op->loop = nullptr;
    // A callback may have deleted the runner by now; only the local op, which this function
    // co-owns, is read.
    return op->ok;
}

void CurlRunner::postProgress(const std::shared_ptr<Op>& op)
{
    op->progress(op->down.load(), op->downTotal.load(), op->up.load(), op->upTotal.load());
}

void CurlRunner::finishOp()
{
    std::shared_ptr<Op> op = m_op;
    if (!op || op->done)
        return;
    // The queued end can arrive before the worker has cleared m_working; waiting leaves the worker
    // idle for the next Run.
    waitIdle();
    op->done = true;
    if (op->loop)
        op->loop->quit();

    QPointer<CurlRunner> self(this);
    if (op->progress) {
        postProgress(op);
        if (!self)
            return;
    }
    // Cleared before finish runs, so that Busy is false inside it and finish may start another
    // Run.
    m_op.reset();
    m_session.SetProgressHandler(nullptr);
    if (op->finish)
        op->finish(op->ok, op->code, op->error);
}

void CurlRunner::Abort()
{
    if (!m_op || m_op->done)
        return;
    m_session.Cancel();
    waitIdle();
    // The end runs here, synchronously; the job's own queued end arrives later and finds nothing
    // to finish.
    finishOp();
}
