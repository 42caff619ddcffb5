#include "platform/curlrunner.h"

#include "platform/curlsession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace {
constexpr qint64 kProgressIntervalMs = 100;
}

// One command: filled by the worker, read on the GUI thread once it ended.
struct CurlRunner::Op {
    bool ok = false;
    bool done = false;
    QEventLoop* loop = nullptr;
    int code = 0;
    QString error;
    ProgressFn progress;
    FinishFn finish;

    // progress, written by the worker
    QElapsedTimer clock;
    std::atomic<qint64> down{0}, downTotal{0}, up{0}, upTotal{0};
    std::atomic<qint64> lastPost{-kProgressIntervalMs};
    std::atomic<bool> pending{false};
};

CurlRunner::CurlRunner(CurlSession& session, QObject* parent) : QObject(parent), m_session(session)
{
}

CurlRunner::~CurlRunner()
{
    if (m_op) {
        m_session.Cancel();
        m_thread->wait();
        delete m_thread;
        m_op->done = true;
        if (m_op->loop)
            m_op->loop->quit();
        m_op.reset();
    }
    m_session.SetProgressHandler(nullptr);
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
            if (now - op->lastPost.load() < kProgressIntervalMs || op->pending.exchange(true))
                return;
            op->lastPost = now;
            QMetaObject::invokeMethod(
                this,
                [this, op] {
                    op->pending = false;
                    if (m_op == op)
                        postProgress(op);
                },
                Qt::QueuedConnection);
        });
    } else {
        m_session.SetProgressHandler(nullptr);
    }

    CurlSession* session = &m_session;
    m_thread = QThread::create([session, op, work = std::move(work)] {
        op->ok = work(*session);
        op->code = session->LastCode();
        op->error = op->ok ? QString() : session->LastError();
    });
    const quint64 generation = ++m_generation;
    connect(
        m_thread, &QThread::finished, this,
        [this, generation] {
            if (m_op && generation == m_generation)
                finishOp();
        },
        Qt::QueuedConnection);
    m_thread->start();

    QEventLoop loop;
    op->loop = &loop;
    if (!op->done)
        loop.exec();
    op->loop = nullptr;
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
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    op->done = true;
    if (op->loop)
        op->loop->quit();

    QPointer<CurlRunner> self(this);
    if (op->progress) {
        postProgress(op);
        if (!self)
            return;
    }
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
    m_thread->wait();
    finishOp();
}
